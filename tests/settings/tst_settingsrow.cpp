// The typed reader of the settings row over a real knowledge base: what each field becomes,
// what a missing value becomes, and which stored values it refuses or holds as failures.
#include "settings/PasswordVault.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsRow.h"
#include "tests/settings/SettingsFixture.h"

#include <QFile>
#include <QtTest>

using R = SettingsRecord;

// Each test builds its own SettingsFixture, puts values into the Instellingen row and calls
// ReadSettings, so no test depends on another. Failures show at two levels. A value the reader
// refuses fails the whole Result and leaves only its message. The password, connection and website
// carry a result of their own inside the row, so one of them can fail while the other fields still
// read.
class TestSettingsRow : public QObject {
    Q_OBJECT
private slots:
    void typicalRowReadsTyped();
    void missingValues();
    void storedValues_data();
    void storedValues();
    void partsOnlySomeNeedAreHeldNotFailed();
    void noRowOrNoTable();
};

void TestSettingsRow::typicalRowReadsTyped()
{
    SettingsFixture f;
    QVariantList row = SettingsFixture::TypicalRow();
    // The typical row's password is replaced by one protected here, so the test knows the plain
    // text that must come back below.
    row[R::kWachtwoord] = PasswordVault::Protect("Geheim-9");
    f.InsertRow(row);
    const Result<SettingsRow> s = ReadSettings(*f.db);
    QVERIFY2(s, qPrintable(s.message()));
    QCOMPARE(s->htmlDirectory, std::optional<QString>("/srv/qen/"));
    QCOMPARE(s->ftpDirectory, std::optional<QString>("/www/qen"));
    QVERIFY(s->ftp);
    QCOMPARE(s->host, std::optional<QString>("ftp.voorbeeld.nl"));
    QCOMPARE(s->user, std::optional<QString>("beheer"));
    QVERIFY(s->password);
    QCOMPARE(*s->password, QStringLiteral("Geheim-9"));
    QCOMPARE(s->verwerking, std::optional<QDate>(QDate(2024, 3, 5)));
    QCOMPARE(s->paginaHeader, QStringLiteral("<HTML><BODY>\r\n<H1>QEN</H1>"));
    QCOMPARE(s->paginaFooter, QStringLiteral("</BODY></HTML>"));
    QCOMPARE(s->indexHeader, QStringLiteral("<HTML><BODY><H1>Index</H1>"));
    QCOMPARE(s->indexFooter, QStringLiteral("<HR></BODY></HTML>"));
    // No Verbinding or Website table has been made here (partsOnlySomeNeedAreHeldNotFailed creates
    // both itself), so an absent table must read as the defaults and not as a failure.
    QVERIFY(s->connection && *s->connection == ConnectionSettings{});
    QVERIFY(s->website && *s->website == WebsiteSettings{});
}

void TestSettingsRow::missingValues()
{
    SettingsFixture f;
    // Only two columns are named, so the others get no value. That sets ftpdirectory and usernaam,
    // stored as '', against htmldirectory and host, which must read as nullopt.
    f.db->Execute("INSERT INTO Instellingen (ftpdirectory, usernaam) VALUES ('', '')");
    const Result<SettingsRow> s = ReadSettings(*f.db);
    QVERIFY2(s, qPrintable(s.message()));
    // No value and the empty text stay apart: the run needs the difference.
    QCOMPARE(s->htmlDirectory, std::nullopt);
    QCOMPARE(s->ftpDirectory, std::optional<QString>(""));
    QCOMPARE(s->host, std::nullopt);
    QCOMPARE(s->user, std::optional<QString>(""));
    QVERIFY(!s->ftp);
    QCOMPARE(s->verwerking, std::nullopt);
    // Without a stored password the result succeeds and is empty; the first operand also guards
    // the dereference in the second.
    QVERIFY(s->password && s->password->isEmpty());
    QVERIFY(s->paginaHeader.isEmpty() && s->indexFooter.isEmpty());
}

void TestSettingsRow::storedValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("read");  // what the field reads as; invalid: the reader refuses

    QTest::newRow("ftp 1") << "ftp" << QVariant(1) << QVariant(true);
    QTest::newRow("ftp True as text") << "ftp" << QVariant("True") << QVariant(true);
    QTest::newRow("ftp ja") << "ftp" << QVariant("ja") << QVariant(true);
    QTest::newRow("ftp NEE") << "ftp" << QVariant("NEE") << QVariant(false);
    QTest::newRow("ftp No") << "ftp" << QVariant("No") << QVariant(false);
    QTest::newRow("ftp maybe") << "ftp" << QVariant("maybe") << QVariant();
    // Qt's number parsing accepts "inf", so a reader that took every nonzero number for yes would
    // let it through; this row demands a refusal.
    QTest::newRow("ftp inf") << "ftp" << QVariant("inf") << QVariant();
    QTest::newRow("Verwerking ISO") << "Verwerking" << QVariant("2023-12-31") << QVariant(QDate(2023, 12, 31));
    QTest::newRow("Verwerking not a date") << "Verwerking" << QVariant("gisteren") << QVariant();
}

void TestSettingsRow::storedValues()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, read);
    SettingsFixture f;
    f.InsertRow(SettingsFixture::TypicalRow());
    // A placeholder can bind a value but not a column name, so the field goes into the statement's
    // text. The rest of the row stays typical, which leaves the stored value as the only possible
    // cause of a refusal.
    f.db->Execute(QStringLiteral("UPDATE Instellingen SET %1 = ?").arg(field), {stored});
    const Result<SettingsRow> s = ReadSettings(*f.db);
    if (!read.isValid()) {
        QVERIFY(!s);
        // The message must quote both the field and the stored text: for the row "ftp maybe" it
        // has to contain 'ftp' in single quotes and "maybe" in double ones.
        QVERIFY2(s.message().contains("'" + field + "'") && s.message().contains('"' + stored.toString() + '"'),
                 qPrintable(s.message()));
        return;
    }
    QVERIFY2(s, qPrintable(s.message()));
    // Every field other than ftp is compared as a date, so a data row for a field of another type
    // needs its own branch here.
    if (field == "ftp")
        QCOMPARE(s->ftp, read.toBool());
    else
        QCOMPARE(s->verwerking, std::optional<QDate>(read.toDate()));
}

void TestSettingsRow::partsOnlySomeNeedAreHeldNotFailed()
{
    SettingsFixture f;
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect("Geheim-9");
    f.InsertRow(row);
    // The key file goes only after Protect has used it: the row then holds a properly protected
    // password that can no longer be opened.
    QVERIFY(QFile::remove(PasswordVault::KeyFilePath()));
    f.db->Execute("CREATE TABLE Verbinding (modus VARCHAR(255), beveiliging VARCHAR(255), vingerafdruk VARCHAR(255))");
    f.db->Execute("INSERT INTO Verbinding VALUES ('pasv', 'geen', '')");
    f.db->Execute("CREATE TABLE Website (zoeken BOOLEAN, controle BOOLEAN)");
    f.db->Execute("INSERT INTO Website VALUES ('misschien', 0)");

    const Result<SettingsRow> s = ReadSettings(*f.db);
    // Three parts are broken at once and the read still succeeds, so code that uses password,
    // connection or website must check that part first; success of the whole says nothing about
    // them.
    QVERIFY2(s, qPrintable(s.message()));
    QCOMPARE(s->host, std::optional<QString>("ftp.voorbeeld.nl"));
    QVERIFY(!s->password);
    QVERIFY2(s->password.message().contains(PasswordVault::KeyFilePath()), qPrintable(s->password.message()));
    QVERIFY(!s->connection);
    QVERIFY2(s->connection.message().contains("pasv"), qPrintable(s->connection.message()));
    QVERIFY(!s->website);
    QVERIFY2(s->website.message().contains("misschien"), qPrintable(s->website.message()));
}

void TestSettingsRow::noRowOrNoTable()
{
    SettingsFixture f;
    Result<SettingsRow> s = ReadSettings(*f.db);
    QVERIFY(!s);
    // The words "geen rij" tell an empty table from a missing one; after the DROP below, only the
    // table's name is required in the message.
    QVERIFY2(s.message().contains("Instellingen") && s.message().contains("geen rij"), qPrintable(s.message()));
    f.db->Execute("DROP TABLE Instellingen");
    s = ReadSettings(*f.db);
    QVERIFY(!s);
    QVERIFY2(s.message().contains("Instellingen"), qPrintable(s.message()));
}

QTEST_GUILESS_MAIN(TestSettingsRow)
#include "tst_settingsrow.moc"
