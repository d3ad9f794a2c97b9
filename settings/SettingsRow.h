#pragma once
// The settings as the program works with them: the first row of Instellingen read by field
// name into typed values, the password opened, and beside them the connection and website
// settings of their own tables. The one reader for the generator, the publisher, the
// command without a window and the main window; the settings window shows the row's texts
// (SettingsRecord), which may hold what this reader refuses.
#include "platform/Result.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "settings/ConnectionSettings.h"
#include "settings/WebsiteSettings.h"

#include <QDate>
#include <QString>
#include <optional>

struct SettingsRow {
    // std::nullopt where the field has no value (Null); the empty text is a value.
    std::optional<QString> htmlDirectory;
    std::optional<QString> ftpDirectory;
    bool ftp = false;  // a field without a value is no
    std::optional<QString> host;
    std::optional<QString> user;
    // In the clear, "" when none is stored; a failure when the stored one cannot be opened,
    // saying why and what to do. Never shown or logged.
    Result<QString> password = QString();
    std::optional<QDate> verwerking;
    // A field without a value is the empty text.
    QString paginaHeader;
    QString paginaFooter;
    QString indexHeader;
    QString indexFooter;
    // Failures here name the table and the value; only those who use them stop for them.
    Result<ConnectionSettings> connection = ConnectionSettings{};
    Result<WebsiteSettings> website = WebsiteSettings{};
};

// The row rsInstellingen is on. Fails when ftp is not a yes/no (another program may have
// stored "maybe") or Verwerking not a date, naming the setting and its value.
Result<SettingsRow> ReadSettingsRow(dao::Recordset &rsInstellingen, dao::Database &db);
// The first row of Instellingen; a missing table or row is a failure that says so.
Result<SettingsRow> ReadSettings(dao::Database &db);
