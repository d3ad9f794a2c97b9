// The settings kept beside Instellingen: how to reach the server and what the site holds.
// Read from a real knowledge base with and without their tables, and as another program
// may have written them.
#include "settings/ConnectionSettings.h"
#include "settings/WebsiteSettings.h"
#include "tests/settings/SettingsFixture.h"

#include <QtTest>

using C = ConnectionSettings;

// Each case or data row builds its own SettingsFixture where it needs a database, so tables
// created or changed in one do not reach the next.
class TestAdditionSettings : public QObject {
    Q_OBJECT
private slots:
    void withoutTablesEverythingIsAsBefore();
    void storedValuesReadBack();
    void connectionTexts_data();
    void connectionTexts();
    void storedRowsWrittenElsewhere_data();
    void storedRowsWrittenElsewhere();
    void pageFormReadBack_data();
    void pageFormReadBack();
    void storingKeepsWhatTheRunRecorded();
};

// A knowledge base from before these settings must behave as it did: active mode, no encryption,
// no pin, and neither search nor check on the site.
void TestAdditionSettings::withoutTablesEverythingIsAsBefore()
{
    SettingsFixture f;
    // Makes sure the fixture's database really lacks the tables; otherwise the defaults below
    // would prove nothing.
    QVERIFY(!f.db->Table("Verbinding"));
    QVERIFY(!f.db->Table("Website"));
    const Result<C> connection = ReadConnectionSettings(*f.db);
    QVERIFY(connection);
    QCOMPARE(connection->mode, C::Mode::Actief);
    QCOMPARE(connection->security, C::Security::Geen);
    QVERIFY(connection->fingerprint.isEmpty());
    const Result<WebsiteSettings> site = ReadWebsiteSettings(*f.db);
    QVERIFY(site);
    QVERIFY(!site->zoeken && !site->controle);

    // A table without its row reads the same.
    f.db->Execute("CREATE TABLE Verbinding (modus VARCHAR(255), beveiliging VARCHAR(255), vingerafdruk VARCHAR(255))");
    // C{} is the same set of defaults as checked one by one above.
    QCOMPARE(ReadConnectionSettings(*f.db).value(), C{});
}

void TestAdditionSettings::storedValuesReadBack()
{
    SettingsFixture f;
    // 31 times "ab:" and a last "CD" make 32 byte pairs, the length of a SHA-256 fingerprint, in
    // mixed case on purpose.
    const QString print = QString("ab:") .repeated(31) + "CD";
    // Blanks around the words and other letter case are accepted, as a user may type them.
    const Result<C> typed = C::FromTexts(" Passief", "FTPS ", "  " + print + " ");
    QVERIFY2(typed, qPrintable(typed.message()));
    QVERIFY(StoreConnectionSettings(*f.db, *typed));
    QVERIFY(StoreConnectionSettings(*f.db, *typed));  // replaces, never a second row
    const Result<C> back = ReadConnectionSettings(*f.db);
    QVERIFY(back);
    QCOMPARE(back->mode, C::Mode::Passief);
    QCOMPARE(back->security, C::Security::Ftps);
    // Kept trimmed and in upper case, whatever the form it was typed in.
    QCOMPARE(back->fingerprint, print.toUpper());
    // The comparison ignores letter case, so a fingerprint from another source need not be
    // normalised first.
    QVERIFY(C::SameFingerprint(back->fingerprint, print));
    auto rows = f.db->OpenRecordset("SELECT COUNT(*) FROM Verbinding");
    QCOMPARE(rows->Fields(0).Value().toInt(), 1);

    // The second store flips both values, so a stale row or two columns mixed up would show.
    QVERIFY(StoreWebsiteSettings(*f.db, {true, false}));
    QCOMPARE(ReadWebsiteSettings(*f.db).value(), (WebsiteSettings{true, false}));
    QVERIFY(StoreWebsiteSettings(*f.db, {false, true}));
    QCOMPARE(ReadWebsiteSettings(*f.db).value(), (WebsiteSettings{false, true}));
}

// Each refused row has one bad field, so the name in refusedField can only come from that one.
void TestAdditionSettings::connectionTexts_data()
{
    QTest::addColumn<QString>("modus");
    QTest::addColumn<QString>("beveiliging");
    QTest::addColumn<QString>("vingerafdruk");
    QTest::addColumn<QString>("refusedField");  // empty: accepted

    const QString print = QString("0F:").repeated(31) + "A0";
    QTest::newRow("empty means the defaults") << "" << "" << "" << "";
    QTest::newRow("any letter case") << "PASSIEF" << "Ftps" << print.toLower() << "";
    // Only the Dutch words count; the English "passive" is refused and not read as passief.
    QTest::newRow("unknown mode") << "passive" << "geen" << "" << "modus";
    QTest::newRow("unknown security") << "actief" << "tls" << "" << "beveiliging";
    // The first 20 characters are not even seven whole pairs.
    QTest::newRow("fingerprint too short") << "actief" << "ftps" << print.left(20) << "vingerafdruk";
    QTest::newRow("fingerprint without colons") << "actief" << "ftps" << QString(print).remove(':') << "vingerafdruk";
    // 20 pairs, well formed but the length of SHA-1; only 32 will do.
    QTest::newRow("SHA-1 fingerprint") << "actief" << "ftps" << QString("0F:").repeated(19) + "A0" << "vingerafdruk";
    QTest::newRow("not hex") << "actief" << "ftps" << QString("0G:").repeated(31) + "A0" << "vingerafdruk";
    // The label before the = is dropped in either letter case, so the whole line can be pasted.
    QTest::newRow("as openssl prints it") << "actief" << "ftps" << "sha256 Fingerprint=" + print << "";
    QTest::newRow("as older openssl prints it") << "actief" << "ftps" << " SHA256 Fingerprint=" + print + "\n" << "";
    QTest::newRow("openssl's SHA-1 line") << "actief" << "ftps" << "sha1 Fingerprint=" + QString("0F:").repeated(19) + "A0"
                                          << "vingerafdruk";
    // Not the same as an empty field: someone pasted something, so it is refused and does not
    // quietly mean "no pin".
    QTest::newRow("openssl's label alone") << "actief" << "ftps" << "sha256 Fingerprint=" << "vingerafdruk";
}

void TestAdditionSettings::connectionTexts()
{
    QFETCH(QString, modus);
    QFETCH(QString, beveiliging);
    QFETCH(QString, vingerafdruk);
    QFETCH(QString, refusedField);
    const Result<C> result = C::FromTexts(modus, beveiliging, vingerafdruk);
    if (refusedField.isEmpty()) {
        QVERIFY2(result, qPrintable(result.message()));
        // Each accepted spelling must end in this one form, upper case with colons and without
        // label or blanks.
        if (!vingerafdruk.isEmpty())
            QCOMPARE(result->fingerprint, QString("0F:").repeated(31) + "A0");
    } else {
        QVERIFY(!result);
        // The message has to name the field, so the user knows which of the three to correct.
        QVERIFY2(result.message().contains("veld " + refusedField), qPrintable(result.message()));
    }
}

void TestAdditionSettings::storedRowsWrittenElsewhere_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("connectionReads");
    QTest::addColumn<bool>("siteReads");

    // A NULL fingerprint reads as no pin, just like the empty text.
    QTest::newRow("words in other case") << "INSERT INTO Verbinding VALUES ('Passief', 'GEEN', NULL)" << true << true;
    // Refused and not replaced by a default, which could quietly connect in another way than the
    // row says.
    QTest::newRow("unknown stored mode") << "INSERT INTO Verbinding VALUES ('pasv', 'geen', '')" << false << true;
    QTest::newRow("yes/no as text") << "INSERT INTO Website VALUES ('True', 'false')" << true << true;
    // Blanks around the word are allowed here too.
    QTest::newRow("yes/no as Dutch and English words") << "INSERT INTO Website VALUES ('Ja', ' NO ')" << true << true;
    QTest::newRow("yes/no not a yes/no") << "INSERT INTO Website VALUES ('misschien', 0)" << true << false;
    QTest::newRow("yes/no as a number no program writes") << "INSERT INTO Website VALUES (1, 'inf')" << true << false;
}

// A row writes to one of the two tables and the other stays empty. The empty one must still read
// as defaults, so a bad row in one does not spoil the other.
void TestAdditionSettings::storedRowsWrittenElsewhere()
{
    QFETCH(QString, insert);
    QFETCH(bool, connectionReads);
    QFETCH(bool, siteReads);
    SettingsFixture f;
    f.db->Execute("CREATE TABLE Verbinding (modus VARCHAR(255), beveiliging VARCHAR(255), vingerafdruk VARCHAR(255))");
    f.db->Execute("CREATE TABLE Website (zoeken BOOLEAN, controle BOOLEAN)");
    f.db->Execute(insert);
    const Result<C> connection = ReadConnectionSettings(*f.db);
    QCOMPARE(bool(connection), connectionReads);
    if (!connection)
        QVERIFY2(connection.message().contains("Verbinding"), qPrintable(connection.message()));
    const Result<WebsiteSettings> site = ReadWebsiteSettings(*f.db);
    QCOMPARE(bool(site), siteReads);
    // The message names the table and quotes the value, since the user has to find it in a row
    // another program wrote.
    if (!site)
        QVERIFY2(site.message().contains("Website") && site.message().contains("heeft de waarde"), qPrintable(site.message()));
}

// The form is changed behind the program's back after a normal store; the other columns keep their
// stored values.
void TestAdditionSettings::pageFormReadBack_data()
{
    QTest::addColumn<QString>("update");  // run on the stored row
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("modern");
    QTest::newRow("as stored") << "" << true << true;
    QTest::newRow("typed in other case") << "UPDATE Website SET vorm = ' MODERN '" << true << true;
    // No value and an empty one both mean the classic form, whereas a word that is not known is an
    // error.
    QTest::newRow("no value") << "UPDATE Website SET vorm = NULL" << true << false;
    QTest::newRow("empty") << "UPDATE Website SET vorm = ''" << true << false;
    QTest::newRow("unknown form") << "UPDATE Website SET vorm = 'fancy'" << false << false;
}

void TestAdditionSettings::pageFormReadBack()
{
    QFETCH(QString, update);
    QFETCH(bool, reads);
    QFETCH(bool, modern);
    SettingsFixture f;
    WebsiteSettings website(true, false);
    website.vorm = PageForm::Modern;
    website.titel = "Helpdesk";
    // The line break inside the text must come back unchanged.
    website.kop = "<p>kop\nregel</p>";
    website.voet = "<p>voet</p>";
    QVERIFY(StoreWebsiteSettings(*f.db, website));
    if (!update.isEmpty())
        f.db->Execute(update);
    const Result<WebsiteSettings> back = ReadWebsiteSettings(*f.db);
    QCOMPARE(bool(back), reads);
    if (!back) {
        // Both the column and the offending word belong in the message.
        QVERIFY2(back.message().contains("vorm") && back.message().contains("fancy"), qPrintable(back.message()));
        return;
    }
    // Only the form falls back; title, header and footer must still read as stored, which the
    // comparison of the whole object checks.
    if (!modern)
        website.vorm = PageForm::Klassiek;
    QCOMPARE(*back, website);
}

void TestAdditionSettings::storingKeepsWhatTheRunRecorded()
{
    // A Website table of an earlier version gets the columns; a second store updates the row.
    SettingsFixture f;
    // Has just the two yes/no columns, without the form, the texts or geschreven.
    f.db->Execute("CREATE TABLE Website (zoeken BOOLEAN, controle BOOLEAN)");
    f.db->Execute("INSERT INTO Website VALUES (1, 0)");
    QCOMPARE(ReadWebsiteSettings(*f.db).value(), (WebsiteSettings{true, false}));
    QVERIFY(StoreWebsiteSettings(*f.db, {false, true}));
    // Written by SQL because it is no part of the settings that are stored; it plays the record a
    // run leaves in the same row.
    f.db->Execute("UPDATE Website SET geschreven = 'modern abc'");
    // Has to update the row in place: deleting and inserting it again would store the settings but
    // lose geschreven.
    QVERIFY(StoreWebsiteSettings(*f.db, {true, true}));
    // One query for both proofs: the count shows there is no second row, and max() then gives the
    // value of the only one.
    auto rows = f.db->OpenRecordset("SELECT count(*), max(geschreven) FROM Website");
    QCOMPARE(rows->Fields(0).Value().toInt(), 1);
    QCOMPARE(rows->Fields(1).Value().toString(), QStringLiteral("modern abc"));
}

QTEST_GUILESS_MAIN(TestAdditionSettings)
#include "tst_additionsettings.moc"
