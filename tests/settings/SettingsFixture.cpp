#include "tests/settings/SettingsFixture.h"

#include "platform/clock/DateForms.h"
#include "settings/PasswordVault.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

SettingsFixture::SettingsFixture()
{
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    PasswordVault::SetKeyDirectoryForTesting(keyDir.path());
    db = dir.Open();
}

SettingsFixture::~SettingsFixture()
{
    db.reset();
    PasswordVault::SetKeyDirectoryForTesting(QString());
}

QVariantList SettingsFixture::TypicalRow()
{
    return {QStringLiteral("/srv/qen/"),
            QStringLiteral("/www/qen"),
            1,
            QStringLiteral("ftp.voorbeeld.nl"),
            QStringLiteral("oud-wachtwoord"),
            QStringLiteral("beheer"),
            QStringLiteral("2024-03-05"),
            QStringLiteral("<HTML><BODY>\r\n<H1>QEN</H1>"),
            QStringLiteral("</BODY></HTML>"),
            QStringLiteral("<HTML><BODY><H1>Index</H1>"),
            QStringLiteral("<HR></BODY></HTML>")};
}

void SettingsFixture::InsertRow(const QVariantList &values)
{
    db->Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
}

QVariantList SettingsFixture::StoredRow() const
{
    QSqlQuery query(db->Connection());
    if (!query.exec(QStringLiteral("SELECT * FROM Instellingen ORDER BY rowid LIMIT 1")) || !query.next())
        return {};
    QVariantList row;
    for (int i = 0; i < query.record().count(); ++i)
        row << query.value(i);
    return row;
}

int SettingsFixture::RowCount() const
{
    QSqlQuery query(db->Connection());
    if (!query.exec(QStringLiteral("SELECT count(*) FROM Instellingen")) || !query.next())
        return -1;
    return query.value(0).toInt();
}
