// The settings record against a real knowledge base: what the boxes show, and what a
// save stores or refuses.
#include "platform/clock/DateForms.h"
#include "platform/dao/DaoError.h"
#include "settings/PasswordVault.h"
#include "settings/SettingsRecord.h"
#include "tests/settings/SettingsFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using R = SettingsRecord;

// The tests give Store a list of box texts, in the order of the record's fields, and read the row
// back through the fixture rather than through the record, so a record that only remembered its
// texts would fail.
class TestSettingsRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void namesComeFromTheTableDefinition();
    void aMissingOrMisshapenTableIsReported();
    void newRecordDefaults_data();
    void newRecordDefaults();
    void firstSaveOfTheDefaultsAddsOneRow();
    void newRecordCutOffPrecedesTheOldestProblem_data();
    void newRecordCutOffPrecedesTheOldestProblem();
    void storedRowReadsAsText();
    void storeRules_data();
    void storeRules();
    void refusedSaveStoresNothing_data();
    void refusedSaveStoresNothing();
    void refusedFirstSaveAddsNoRow();
    void keyThatCannotBeMadeRefusesTheSave();
    void keyFileThatCannotBeUsedIsNeitherUsedNorReplaced_data();
    void keyFileThatCannotBeUsedIsNeitherUsedNorReplaced();
    void passwordIsProtectedAndReadBack();
    void passwordStoredInTheClearIsTakenAndProtectedOnSave();
    void passwordUnderAnotherKeyCountsAsNone();
    void emptiedPasswordBoxStoresTheEmptyText();

private:
    // Qt Test calls init and cleanup around each test and each data row, so a fresh fixture stands
    // behind each case, and cleanup still runs when a failed check leaves the test early.
    std::unique_ptr<SettingsFixture> f_;
    QStringList ReplaceBox(QStringList texts, int position, const QString &text)
    {
        texts[position] = text;
        return texts;
    }
};

void TestSettingsRecord::init() { f_ = std::make_unique<SettingsFixture>(); }
void TestSettingsRecord::cleanup() { f_.reset(); }

void TestSettingsRecord::namesComeFromTheTableDefinition()
{
    {
        R record(*f_->db);
        QCOMPARE(record.FieldNames(),
                 QStringList({"htmldirectory", "ftpdirectory", "ftp", "host", "wachtwoord", "usernaam", "Verwerking",
                              "paginaheader", "paginafooter", "indexheader", "indexfooter"}));
        QVERIFY(!record.HasRow());
    }
    // Another spelling in the file is shown as the file has it.
    f_->db->Execute("DROP TABLE Instellingen");
    // Eleven fields in the usual order under other names: the record goes by a field's place, not
    // by its name.
    f_->db->Execute("CREATE TABLE Instellingen (HtmlDir VARCHAR(255), FtpDir VARCHAR(255), GebruikFtp BOOLEAN,"
                    " Server VARCHAR(255), Wachtwoord VARCHAR(255), Gebruiker VARCHAR(255), Verwerkt DATE,"
                    " Kop LONGTEXT, Voet LONGTEXT, IndexKop LONGTEXT, IndexVoet LONGTEXT)");
    R record(*f_->db);
    QCOMPARE(record.FieldNames().first(), QStringLiteral("HtmlDir"));
    QCOMPARE(record.FieldNames().last(), QStringLiteral("IndexVoet"));
}

void TestSettingsRecord::aMissingOrMisshapenTableIsReported()
{
    f_->db->Execute("DROP TABLE Instellingen");
    try {
        R record(*f_->db);
        QFAIL("a missing table was accepted");
    } catch (const dao::DaoError &e) {
        QVERIFY2(e.Message().contains("Instellingen"), qPrintable(e.Message()));
    }
    // Two fields where eleven are needed; the message has to give the number found.
    f_->db->Execute("CREATE TABLE Instellingen (htmldirectory VARCHAR(255), ftp BOOLEAN)");
    try {
        R record(*f_->db);
        QFAIL("a table of two fields was accepted");
    } catch (const dao::DaoError &e) {
        QVERIFY2(e.Message().contains("Instellingen") && e.Message().contains("2"), qPrintable(e.Message()));
    }
}

void TestSettingsRecord::newRecordDefaults_data()
{
    // A null value means the variable is not set at all. temp goes before TEMP, and each row gives
    // the ftpdirectory expected from the pair.
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QString>("expected");
    QTest::newRow("temp") << QByteArray("/var/tmp/qen") << QByteArray("/ANDERS") << "/var/tmp/qen";
    QTest::newRow("TEMP when temp is unset") << QByteArray() << QByteArray("/TMP/QEN") << "/TMP/QEN";
    // Not set at all, as on most systems here: the system's temporary folder, so that the
    // first run does not stop on an empty ftpdirectory the user never needs.
    QTest::newRow("neither") << QByteArray() << QByteArray() << QDir::tempPath();
}

void TestSettingsRecord::newRecordDefaults()
{
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, upper);
    QFETCH(QString, expected);
    const QByteArray savedLower = qgetenv("temp"), savedUpper = qgetenv("TEMP");
    lower.isNull() ? qunsetenv("temp") : qputenv("temp", lower);
    upper.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", upper);
    R record(*f_->db);
    const QStringList texts = record.Texts("/opt/helpqen");
    // The environment is put back before the comparison, since a failing QCOMPARE returns at once
    // and would leave the changed variables for the tests that follow.
    savedLower.isNull() ? qunsetenv("temp") : qputenv("temp", savedLower);
    savedUpper.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", savedUpper);

    const QString header = "<HTML><HEADER><TITLE>Q.E.N.</TITLE></HEADER><BODY>";
    const QString footer = "</BODY></HTML>";
    // A record without a row shows the folder passed to Texts as htmldirectory, yesterday as the
    // cut-off, and the same header and footer for the pages and for the index.
    QCOMPARE(texts, QStringList({"/opt/helpqen", expected, "False", "", "", "", DateForms::ShortDate(QDate::currentDate().addDays(-1)),
                                 header, footer, header, footer}));
}

void TestSettingsRecord::newRecordCutOffPrecedesTheOldestProblem_data()
{
    // The first run must make every page: no problem may be as old as the cut-off.
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QDate>("cutOff");
    QTest::newRow("no problems") << QStringList{} << QDate::currentDate().addDays(-1);
    // The oldest date counts, not the first in the list: 2023-11-20 less one day is 2023-11-19.
    QTest::newRow("problems") << QStringList{"2024-03-05", "2023-11-20", "2024-01-01"} << QDate(2023, 11, 19);
    QTest::newRow("one typed today") << QStringList{QDate::currentDate().toString(Qt::ISODate)}
                                     << QDate::currentDate().addDays(-1);
    // One day before the oldest would here lie 29 days ahead, so yesterday is the latest cut-off a
    // new record offers.
    QTest::newRow("one dated after today") << QStringList{QDate::currentDate().addDays(30).toString(Qt::ISODate)}
                                           << QDate::currentDate().addDays(-1);
}

void TestSettingsRecord::newRecordCutOffPrecedesTheOldestProblem()
{
    QFETCH(QStringList, dates);
    QFETCH(QDate, cutOff);
    for (const QString &date : dates)
        f_->db->Execute(QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem, Datum) VALUES (1, 'p', ?)"),
                        {date});
    R record(*f_->db);
    // The box shows the cut-off in the short form, while the row read back below holds the ISO
    // form; both must be the same day.
    QCOMPARE(record.Texts(f_->dir.Path())[R::kVerwerking], DateForms::ShortDate(cutOff));
    QVERIFY(record.Store(record.Texts(f_->dir.Path())).ok());
    QCOMPARE(f_->StoredRow()[R::kVerwerking].toString(), cutOff.toString(Qt::ISODate));
}

void TestSettingsRecord::firstSaveOfTheDefaultsAddsOneRow()
{
    qputenv("temp", "/var/tmp/qen");
    R record(*f_->db);
    const QStringList defaults = record.Texts(f_->dir.Path());
    QVERIFY(record.Store(defaults).ok());
    QCOMPARE(f_->RowCount(), 1);
    const QVariantList row = f_->StoredRow();
    QCOMPARE(row[R::kHtmlDirectory].toString(), f_->dir.Path());
    QCOMPARE(row[R::kFtpDirectory].toString(), QStringLiteral("/var/tmp/qen"));
    QCOMPARE(row[R::kFtp].toInt(), 0);
    QVERIFY(row[R::kHost].isNull());  // an empty box gives a new row no value
    QVERIFY(row[R::kUsernaam].isNull());
    QCOMPARE(row[R::kWachtwoord].toString(), QString());
    // A null and an empty QString compare equal, so the line above cannot tell them apart. The
    // password, unlike host and user name, gets the empty text even in a new row.
    QVERIFY(!row[R::kWachtwoord].isNull());
    QCOMPARE(row[R::kVerwerking].toString(), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    QCOMPARE(row[R::kIndexFooter].toString(), QStringLiteral("</BODY></HTML>"));

    // A second save edits that row rather than adding another.
    QVERIFY(record.Store(ReplaceBox(defaults, R::kHost, "ftp.example.nl")).ok());
    // The record was made when the table was empty, so it has to know from its own first save that
    // there is now a row to edit.
    QCOMPARE(f_->RowCount(), 1);
    QCOMPARE(f_->StoredRow()[R::kHost].toString(), QStringLiteral("ftp.example.nl"));
}

void TestSettingsRecord::storedRowReadsAsText()
{
    QVariantList stored = SettingsFixture::TypicalRow();
    // No value and the empty text are shown alike, as an empty box.
    stored[R::kHost] = QVariant();
    stored[R::kUsernaam] = QString();
    f_->InsertRow(stored);
    R record(*f_->db);
    QVERIFY(record.HasRow());
    // The folder passed here may only serve a record without a row; the stored /srv/qen/ has to
    // win.
    const QStringList texts = record.Texts("/elders");
    QCOMPARE(texts[R::kHtmlDirectory], QStringLiteral("/srv/qen/"));
    QCOMPARE(texts[R::kFtp], QStringLiteral("True"));
    QCOMPARE(texts[R::kHost], QString());
    QCOMPARE(texts[R::kUsernaam], QString());
    QCOMPARE(texts[R::kVerwerking], QStringLiteral("05-03-2024"));
    QCOMPARE(texts[R::kWachtwoord], QStringLiteral("oud-wachtwoord"));
    QCOMPARE(texts[R::kPaginaHeader], QStringLiteral("<HTML><BODY>\r\n<H1>QEN</H1>"));
}

// Each row changes one box of the typical record and gives the value its field must then hold. The
// boxes emptied here leave the old value standing, except the password, which becomes empty.
void TestSettingsRecord::storeRules_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    const QVariantList old = SettingsFixture::TypicalRow();
    QTest::newRow("ftp True") << int(R::kFtp) << "True" << QVariant(1);
    QTest::newRow("ftp false") << int(R::kFtp) << "false" << QVariant(0);
    QTest::newRow("ftp FALSE") << int(R::kFtp) << "FALSE" << QVariant(0);
    QTest::newRow("ftp 0") << int(R::kFtp) << "0" << QVariant(0);
    // A number other than zero means yes and is stored as 1, not as the number typed.
    QTest::newRow("ftp -1") << int(R::kFtp) << "-1" << QVariant(1);
    QTest::newRow("ftp 7") << int(R::kFtp) << "7" << QVariant(1);
    QTest::newRow("ftp tRuE with spaces") << int(R::kFtp) << " tRuE " << QVariant(1);
    QTest::newRow("ftp +0.00") << int(R::kFtp) << "+0.00" << QVariant(0);
    // Cutting 0.5 to a whole number would give 0, so the non-zero digit after the point has to
    // count.
    QTest::newRow("ftp 0.5") << int(R::kFtp) << "0.5" << QVariant(1);
    QTest::newRow("ftp -000") << int(R::kFtp) << "-000" << QVariant(0);
    // The answer must not hang on the number of digits: the zeros in front change nothing and the
    // 1 at the end makes it yes.
    QTest::newRow("ftp beyond any integer") << int(R::kFtp) << "0000000000000000000000000000001" << QVariant(1);
    // The forms the program itself reads from the file are typed as well.
    QTest::newRow("ftp Ja") << int(R::kFtp) << "Ja" << QVariant(1);
    QTest::newRow("ftp nee") << int(R::kFtp) << "nee" << QVariant(0);
    QTest::newRow("ftp YES") << int(R::kFtp) << "YES" << QVariant(1);
    QTest::newRow("ftp No with spaces") << int(R::kFtp) << " No " << QVariant(0);
    QTest::newRow("html directory") << int(R::kHtmlDirectory) << "/var/www/qen" << QVariant("/var/www/qen");
    QTest::newRow("html directory emptied") << int(R::kHtmlDirectory) << "" << old[R::kHtmlDirectory];
    QTest::newRow("ftp directory of 255") << int(R::kFtpDirectory) << QString(255, 'd') << QVariant(QString(255, 'd'));
    QTest::newRow("host emptied") << int(R::kHost) << "" << old[R::kHost];
    QTest::newRow("user name") << int(R::kUsernaam) << "jansen" << QVariant("jansen");
    QTest::newRow("user name emptied") << int(R::kUsernaam) << "" << old[R::kUsernaam];
    // Read day first: 1 February, not 2 January.
    QTest::newRow("cut-off short date") << int(R::kVerwerking) << "01-02-2023" << QVariant("2023-02-01");
    QTest::newRow("cut-off ISO date") << int(R::kVerwerking) << "2023-02-01" << QVariant("2023-02-01");
    QTest::newRow("cut-off emptied") << int(R::kVerwerking) << "" << old[R::kVerwerking];
    QTest::newRow("page header emptied") << int(R::kPaginaHeader) << "" << old[R::kPaginaHeader];
    QTest::newRow("page footer") << int(R::kPaginaFooter) << "<P>Einde</P>\r\n</BODY></HTML>"
                                 << QVariant("<P>Einde</P>\r\n</BODY></HTML>");
    QTest::newRow("index header long") << int(R::kIndexHeader) << QString(5000, 'h') << QVariant(QString(5000, 'h'));
    QTest::newRow("index footer emptied") << int(R::kIndexFooter) << "" << old[R::kIndexFooter];
    QTest::newRow("password emptied") << int(R::kWachtwoord) << "" << QVariant("");
}

void TestSettingsRecord::storeRules()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    const QVariantList old = SettingsFixture::TypicalRow();
    f_->InsertRow(old);
    R record(*f_->db);
    const Status outcome = record.Store(ReplaceBox(record.Texts("/x"), position, text));
    QVERIFY2(outcome.ok(), qPrintable(outcome.message()));

    const QVariantList row = f_->StoredRow();
    // Compared as text, so that 1 matches whatever type the engine returns for a yes/no field.
    // Null and empty look the same as text, hence the separate check on isNull.
    QCOMPARE(row[position].toString(), stored.toString());
    QCOMPARE(row[position].isNull(), stored.isNull());
    // The other fields must come through the save unchanged in meaning. The typical row's password
    // is protected by this save whichever box was edited, so it is revealed before the comparison,
    // and ? stands for a value that cannot be read.
    for (int i = 0; i < R::kFieldCount; ++i) {
        if (i == position)
            continue;
        if (i == R::kWachtwoord)
            QCOMPARE(PasswordVault::Reveal(row[i].toString()).value_or("?"), old[i].toString());
        else
            QCOMPARE(row[i].toString(), old[i].toString());
    }
}

void TestSettingsRecord::refusedSaveStoresNothing_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("ftp not yes/no") << int(R::kFtp) << "misschien";
    QTest::newRow("ftp ja with more after it") << int(R::kFtp) << "jawel";
    // An emptied ftp box is refused, where other emptied boxes keep the old value or, for the
    // password, clear it.
    QTest::newRow("ftp empty") << int(R::kFtp) << "";
    // nan, inf, 1e3 and 0x1 are forms that common floating-point parsers take. Here a number is at
    // most one sign, then digits, and if there is a point, digits on both sides of it.
    QTest::newRow("ftp nan") << int(R::kFtp) << "nan";
    QTest::newRow("ftp inf") << int(R::kFtp) << "inf";
    QTest::newRow("ftp -Infinity") << int(R::kFtp) << "-Infinity";
    QTest::newRow("ftp 1e3") << int(R::kFtp) << "1e3";
    QTest::newRow("ftp hexadecimal") << int(R::kFtp) << "0x1";
    QTest::newRow("ftp decimal point only") << int(R::kFtp) << "1.";
    QTest::newRow("ftp no digits before the point") << int(R::kFtp) << ".5";
    QTest::newRow("ftp two signs") << int(R::kFtp) << "+-1";
    // This has the shape of a date, but February has no 31st day, and it must not roll over into
    // March.
    QTest::newRow("cut-off no real day") << int(R::kVerwerking) << "31-02-2024";
    QTest::newRow("cut-off not a date") << int(R::kVerwerking) << "morgen";
    QTest::newRow("host of 256") << int(R::kHost) << QString(256, 'h');
    QTest::newRow("user name of 300") << int(R::kUsernaam) << QString(300, 'u');
    // 200 characters would pass in a directory box, so the limit here is tighter: the protected
    // form, not the text typed, has to fit the field.
    QTest::newRow("password too long to protect") << int(R::kWachtwoord) << QString(200, 'w');
}

void TestSettingsRecord::refusedSaveStoresNothing()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    R record(*f_->db);
    QStringList texts = record.Texts("/x");
    // Good edits before and after the bad one must not be written either.
    texts[R::kHtmlDirectory] = "/nieuw/";
    // These are the first and the last field, so the bad box lies between them whichever row runs.
    texts[R::kIndexFooter] = "<P>nieuw</P>";
    texts[position] = text;
    const Status outcome = record.Store(texts);
    QVERIFY(!outcome.ok());
    const QString field = record.FieldNames()[position];
    QVERIFY2(outcome.message().contains(field), qPrintable(outcome.message()));
    QCOMPARE(f_->StoredRow(), before);
    // A refusal must also end what it began: a transaction left open would still be there when the
    // next save starts.
    QVERIFY(!f_->db->InTransaction());

    // The same record saves once the box is put right.
    texts[position] = SettingsFixture::TypicalRow()[position].toString();
    // The stored forms of these two are replaced with the texts their boxes would show, True and
    // the short date.
    if (position == R::kFtp)
        texts[position] = "True";
    if (position == R::kVerwerking)
        texts[position] = "05-03-2024";
    QVERIFY(record.Store(texts).ok());
    QCOMPARE(f_->StoredRow()[R::kHtmlDirectory].toString(), QStringLiteral("/nieuw/"));
}

void TestSettingsRecord::refusedFirstSaveAddsNoRow()
{
    R record(*f_->db);
    QVERIFY(!record.Store(ReplaceBox(record.Texts("/x"), R::kFtp, "misschien")).ok());
    QCOMPARE(f_->RowCount(), 0);
}

void TestSettingsRecord::keyThatCannotBeMadeRefusesTheSave()
{
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();
    // The key's directory would have to be made inside a plain file.
    QFile blocker(f_->dir.FilePath("geen-map"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder cannot be made below a plain file, so making the key fails even for a user with
    // full rights, which a read-only folder would not ensure.
    PasswordVault::SetKeyDirectoryForTesting(f_->dir.FilePath("geen-map/sleutels"));
    R record(*f_->db);
    const Status outcome = record.Store(ReplaceBox(record.Texts("/x"), R::kWachtwoord, "nieuw"));
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.message().contains("sleutelbestand"), qPrintable(outcome.message()));
    // An error text may end up on a screen or in a log, so it must not repeat the password.
    QVERIFY(!outcome.message().contains("nieuw"));
    QCOMPARE(f_->StoredRow(), before);
}

// keyFile is a file mode, or short for a truncated key, or directory for a folder in the key's
// place; says is a piece of the message that belongs to that case.
void TestSettingsRecord::keyFileThatCannotBeUsedIsNeitherUsedNorReplaced_data()
{
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<QString>("says");
    QTest::newRow("readable by all") << "0644" << "chmod 600";
    QTest::newRow("readable by the group") << "0640" << "chmod 600";
    QTest::newRow("damaged") << "short" << "beschadigd";
    QTest::newRow("a directory") << "directory" << "niet worden gelezen";
}

void TestSettingsRecord::keyFileThatCannotBeUsedIsNeitherUsedNorReplaced()
{
    QFETCH(QString, keyFile);
    QFETCH(QString, says);
    using P = QFileDevice;
    const QString path = PasswordVault::KeyFilePath();
    if (keyFile == "directory") {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The files with loose modes hold 32 bytes and must fail on the mode; the one of 7 bytes
        // gets an owner-only mode and must fail on its length.
        file.write(keyFile == "short" ? QByteArray(7, 'k') : QByteArray(32, 'k'));
        file.close();
        P::Permissions permissions = P::ReadOwner | P::WriteOwner;
        if (keyFile == "0644")
            permissions |= P::ReadGroup | P::ReadOther;
        if (keyFile == "0640")
            permissions |= P::ReadGroup;
        QVERIFY(QFile::setPermissions(path, permissions));
    }
    const QFileInfo found(path);
    const auto foundPermissions = found.permissions();
    f_->InsertRow(SettingsFixture::TypicalRow());
    const QVariantList before = f_->StoredRow();

    R record(*f_->db);
    const Status outcome = record.Store(ReplaceBox(record.Texts("/x"), R::kWachtwoord, "nieuw-geheim"));
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.message().contains(path) && outcome.message().contains(says), qPrintable(outcome.message()));
    QVERIFY(!outcome.message().contains("nieuw-geheim"));
    QCOMPARE(f_->StoredRow(), before);
    // A second QFileInfo, because the first keeps what it read before the save. Kind, mode and,
    // for a file, size show whether Store repaired or replaced what it found.
    const QFileInfo after(path);
    QCOMPARE(after.isDir(), keyFile == "directory");
    QCOMPARE(after.permissions(), foundPermissions);
    if (keyFile != "directory")
        QCOMPARE(after.size(), found.size());
}

void TestSettingsRecord::passwordIsProtectedAndReadBack()
{
    const QString password = QStringLiteral("Zomer-2024 €ü");
    R record(*f_->db);
    QVERIFY(record.Store(ReplaceBox(record.Texts("/x"), R::kWachtwoord, password)).ok());
    const QString stored = f_->StoredRow()[R::kWachtwoord].toString();
    QVERIFY(PasswordVault::IsProtected(stored));
    QCOMPARE(PasswordVault::Reveal(stored).value_or(QString()), password);
    QCOMPARE(record.Texts("/x")[R::kWachtwoord], password);

    // Saving with the box as loaded keeps the same password.
    QVERIFY(record.Store(record.Texts("/x")).ok());
    QCOMPARE(PasswordVault::Reveal(f_->StoredRow()[R::kWachtwoord].toString()).value_or(QString()), password);

    if (TestEngine() != dao::Engine::Sqlite)
        return;  // the file's bytes; a server's storage is its own
    const QByteArray file = ReadFileBytes(f_->dir.KnowledgeBasePath());
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains(password.toUtf8()));
    // The ASCII part is sought on its own: its bytes are the same in UTF-8 and Latin-1, whereas
    // the search for the whole password would miss it in an encoding other than UTF-8.
    QVERIFY(!file.contains(QByteArray("Zomer-2024")));
}

void TestSettingsRecord::passwordStoredInTheClearIsTakenAndProtectedOnSave()
{
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = "Plat-Geheim-42";
    f_->InsertRow(row);
    R record(*f_->db);
    QCOMPARE(record.Texts("/x")[R::kWachtwoord], QStringLiteral("Plat-Geheim-42"));
    const bool file = TestEngine() == dao::Engine::Sqlite;
    // Shows first that the search finds a password in the clear; without this the check after the
    // save would pass even if it looked in the wrong place.
    QVERIFY(!file || ReadFileBytes(f_->dir.KnowledgeBasePath()).contains("Plat-Geheim-42"));

    // Nothing is edited: saving the boxes as loaded has to be enough to protect the old value.
    QVERIFY(record.Store(record.Texts("/x")).ok());
    const QString stored = f_->StoredRow()[R::kWachtwoord].toString();
    QVERIFY(PasswordVault::IsProtected(stored));
    QCOMPARE(PasswordVault::Reveal(stored).value_or(QString()), QStringLiteral("Plat-Geheim-42"));
    // Not left behind in the file's free space either.
    QVERIFY(!file || !ReadFileBytes(f_->dir.KnowledgeBasePath()).contains("Plat-Geheim-42"));
}

void TestSettingsRecord::passwordUnderAnotherKeyCountsAsNone()
{
    QVariantList row = SettingsFixture::TypicalRow();
    // Protected with the fixture's key before the folder changes; from then on the vault looks in
    // an empty folder and cannot open the value.
    row[R::kWachtwoord] = PasswordVault::Protect("onder-de-oude-sleutel");
    f_->InsertRow(row);
    QTemporaryDir otherKeys;
    PasswordVault::SetKeyDirectoryForTesting(otherKeys.path());

    R record(*f_->db);
    const QStringList texts = record.Texts("/x");
    QCOMPARE(texts[R::kWachtwoord], QString());
    // Saving other settings leaves the unreadable value for a restored key to open.
    QVERIFY(record.Store(ReplaceBox(texts, R::kHost, "ftp.elders.nl")).ok());
    // An empty password box leaves the value alone here because it was shown empty; in
    // emptiedPasswordBoxStoresTheEmptyText the box showed a password first, and emptying it clears
    // the field. The stored value is compared as it stands, not revealed, since the current key
    // cannot open it.
    QCOMPARE(f_->StoredRow()[R::kWachtwoord], row[R::kWachtwoord]);
    QCOMPARE(f_->StoredRow()[R::kHost].toString(), QStringLiteral("ftp.elders.nl"));

    // A new password typed in replaces it under the current key.
    QVERIFY(record.Store(ReplaceBox(texts, R::kWachtwoord, "nieuw-wachtwoord")).ok());
    // Reveal works with the folder set above, so reading the password back shows that it was
    // protected under the new key.
    QCOMPARE(PasswordVault::Reveal(f_->StoredRow()[R::kWachtwoord].toString()).value_or(QString()),
             QStringLiteral("nieuw-wachtwoord"));
}

void TestSettingsRecord::emptiedPasswordBoxStoresTheEmptyText()
{
    QVariantList row = SettingsFixture::TypicalRow();
    row[R::kWachtwoord] = PasswordVault::Protect("weg-ermee");
    f_->InsertRow(row);
    R record(*f_->db);
    // The password must be readable before the box is emptied, or the save would keep the stored
    // value as in the test above.
    QCOMPARE(record.Texts("/x")[R::kWachtwoord], QStringLiteral("weg-ermee"));
    QVERIFY(record.Store(ReplaceBox(record.Texts("/x"), R::kWachtwoord, "")).ok());
    QCOMPARE(f_->StoredRow()[R::kWachtwoord], QVariant(QString()));
}

QTEST_GUILESS_MAIN(TestSettingsRecord)
#include "tst_settingsrecord.moc"
