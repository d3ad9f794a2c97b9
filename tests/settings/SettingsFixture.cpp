/*
 * Gives a test a knowledge base in a temporary program directory, with a Dutch locale and a key
 * directory of its own, and reads the settings row back by plain SQL. The constructor redirects
 * the process-wide locale and key directory before it opens the database. The destructor closes
 * the database first and then clears the key directory; the locale stays as set.
 */
#include "tests/settings/SettingsFixture.h"

#include "platform/clock/DateForms.h"
#include "settings/PasswordVault.h"
#include "tests/support/KbRows.h"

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
    // Closed by hand because the member would otherwise go only after this body, when the key
    // directory is already cleared.
    db.reset();
    PasswordVault::SetKeyDirectoryForTesting(QString());
}

QVariantList SettingsFixture::TypicalRow()
{
    // Eleven values in the column order of Instellingen; a row is inserted by position.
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
    KbRows::AddSettingsRow(*db, values);
}

QVariantList SettingsFixture::StoredRow() const
{
    // Gives an empty list when the table is missing, the query fails or there is no row, so a test
    // cannot tell these apart by the result.
    QSqlQuery query(db->Connection());
    const dao::TableInfo *table = db->Table(QStringLiteral("Instellingen"));
    if (!table)
        return {};
    if (!query.exec(db->Translate(QStringLiteral("SELECT * FROM Instellingen ORDER BY %1 LIMIT 1").arg(table->rowKey)))
        || !query.next())
        return {};
    QVariantList row;
    // As the file holds them: a yes/no as 1 or 0, a date as its ISO text.
    for (int i = 0; i < query.record().count(); ++i) {
        const QVariant value = query.value(i);
        if (value.typeId() == QMetaType::Bool)
            row << QVariant(qlonglong(value.toBool() ? 1 : 0));
        else if (value.typeId() == QMetaType::QDate && !value.isNull())
            row << QVariant(value.toDate().toString(Qt::ISODate));
        else
            row << value;
    }
    return row;
}

int SettingsFixture::RowCount() const
{
    QSqlQuery query(db->Connection());
    // -1 marks a failed query, which 0 would hide as an empty table.
    if (!query.exec(db->Translate(QStringLiteral("SELECT count(*) FROM Instellingen"))) || !query.next())
        return -1;
    return query.value(0).toInt();
}
