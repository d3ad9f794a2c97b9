#pragma once
// The one settings record: the first row of Instellingen, as the eleven texts that the
// settings window shows, and the store of those texts back into the row.
#include "platform/Result.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "settings/ConnectionSettings.h"
#include "settings/WebsiteSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class SettingsRecord {
public:
    static constexpr int kFieldCount = 11;
    // Positions of the fields in the table, which are those of the labels and boxes.
    enum FieldPosition : int {
        kHtmlDirectory = 0,
        kFtpDirectory = 1,
        kFtp = 2,
        kHost = 3,
        kWachtwoord = 4,
        kUsernaam = 5,
        kVerwerking = 6,
        kPaginaHeader = 7,
        kPaginaFooter = 8,
        kIndexHeader = 9,
        kIndexFooter = 10,
    };

    static const QString kTableName;
    static const QString kDefaultHeader;
    static const QString kDefaultFooter;

    // Opens rsInstellingen over the whole table. Throws dao::DaoError when the table is
    // missing or does not have its eleven fields.
    explicit SettingsRecord(dao::Database &dbHelp);
    ~SettingsRecord();
    SettingsRecord(const SettingsRecord &) = delete;
    SettingsRecord &operator=(const SettingsRecord &) = delete;

    // The field names in table order, from the table's definition (also without a row).
    QStringList FieldNames() const;
    bool HasRow();

    // What the boxes show: the first row's values as text ("" for a missing value,
    // "True"/"False", dates in the short form, the password readable for the masked box),
    // or the defaults of a new record when the table is empty.
    QStringList Texts(const QString &programDir);
    static QStringList DefaultTexts(const QString &programDir);
    // Verwerking for a new record: the day before the oldest problem's Datum, today when
    // there is none.
    QDate FirstCutOff();
    // Why the stored password cannot be opened (its box then shows none), or empty.
    QString PasswordProblem();

    // The settings kept beside the row, as the window shows them: the stored ones, or the
    // defaults while their tables are missing. Reading creates no table.
    struct Additions {
        ConnectionSettings connection;
        WebsiteSettings website;
        // Stored with the connection: the sessions of a run. std::nullopt keeps the row's.
        std::optional<int> verbindingen;
    };
    Result<Additions> ReadAdditions();

    // Stores the eleven texts into the first row, or into a new row when there is none, and
    // with them the additions when given (their tables made when missing). Every text is
    // checked before anything is written, and the write is one transaction: a refused
    // store leaves every table exactly as it was. The failure names the field.
    Status Store(const QStringList &texts, const std::optional<Additions> &additions = std::nullopt);

private:
    // The eleven texts in their stored form; std::nullopt leaves a field as it is.
    Result<QVector<std::optional<QVariant>>> StoredValues(const QStringList &texts);

    dao::Database &dbHelp_;
    std::unique_ptr<dao::Recordset> rsInstellingen;
};
