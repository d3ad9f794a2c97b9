// Moving a knowledge base between the file and a PostgreSQL server: every row, id, date,
// text and counter arrives as it was; a site generated from either is the same byte for
// byte; a target that already holds a knowledge base is refused and left alone.
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBase.h"
#include "kb/KnowledgeBaseCopy.h"
#include "kb/ProblemStore.h"
#include "kb/Schema.h"
#include "kb/SearchIndex.h"
#include "platform/clock/DateForms.h"
#include "site/GenerateWebSite.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "kb/ImageStore.h"
#include "tests/support/ImageSamples.h"

namespace {

// Every row of every table, each as one line of its values' text, tables by name.
QStringList Dump(dao::Database &db)
{
    // Engines may list tables and rows in an order of their own, so both are sorted here: equal
    // contents give equal lists whichever engine they were read from.
    QStringList lines;
    QStringList tables;
    for (const dao::TableInfo &table : db.Tables())
        if (!table.name.startsWith(QLatin1String("Zoek")))  // the search index, each engine's own
            tables << table.name;
    std::sort(tables.begin(), tables.end());
    for (const QString &name : tables) {
        auto rs = db.OpenRecordset(name);
        QStringList rows;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                // Each value carries its field name, so a value that lands in another column shows
                // as a difference. NULL is told apart from empty text ("Uitwerking=NULL" against
                // "Uitwerking="), and dates and bytes get one fixed form, so that two dumps differ
                // only where the data does.
                values << rs->FieldName(i) + QLatin1Char('=')
                              + (v.isNull()                             ? QStringLiteral("NULL")
                                 : v.typeId() == QMetaType::QDate      ? v.toDate().toString(Qt::ISODate)
                                 : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                       : v.toString());
            }
            rows << name + QStringLiteral(": ") + values.join(QLatin1Char('|'));
        }
        // Sorted per table, so the rows stay grouped under their table's name.
        rows.sort();
        lines << rows;
    }
    return lines;
}

// A new application's id tells where the counter stands.
qint64 NextApplicationId(dao::Database &db)
{
    // Asking adds a real row, so the database is changed by it. Call this after the Dump
    // comparisons, and equally often on each database whose counters are compared.
    auto rs = db.OpenRecordset(QStringLiteral("Applicatie"));
    rs->AddNew();
    rs->Fields(1).SetValue(QStringLiteral("Na het kopiëren"));
    rs->Update();
    return rs->LastAddedKey();
}

// Gives the database rows that are easily damaged by a copy: quotes, line breaks, letters outside
// ASCII, a NULL text, gaps in the ids, settings, an image. The tests rely on the outcome:
// applications 1, 2, 4, 5 and 6, and five problems. Changing the rows here changes the numbers
// expected in roundTripKeepsEverything.
void Fill(dao::Database &db, const QString &htmlDir)
{
    // The applications get ids 1, 2 and 3 in this order, so "Weg" is the one removed below by its
    // id 3.
    for (const QString &name : {QStringLiteral("Outlook"), QStringLiteral("O'Neill's tool"), QStringLiteral("Weg")})
        kb::SaveProblem(db, {name, QStringLiteral("Titel van ") + name, QStringLiteral("Regel 1\r\nRegel 2 € é"),
                             QStringLiteral("<PRE>[a]</PRE>")}, QString(), QDate(2024, 5, 17));
    kb::SaveProblem(db, {QStringLiteral("Outlook"), QStringLiteral("Agenda"), QString(), QString()}, QString(), QDate(2024, 5, 18));
    // Makes the text a real NULL whatever SaveProblem stored for the missing one, so that the copy
    // has a NULL to keep.
    db.Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = NULL WHERE Probleem = 'Agenda'"));
    // Rows removed at the end leave the counters above the highest id.
    db.Execute(QStringLiteral("DELETE FROM Probleem WHERE ApplicatieID = 3"));
    db.Execute(QStringLiteral("DELETE FROM Applicatie WHERE ApplicatieID = 3"));
    // Takes application id 4, not the freed 3. It has no problems, so the copy must also bring
    // over an application that nothing refers to.
    db.Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES ('Zonder problemen', '2024-01-02')"));
    // Names that each engine orders by its own rules; the pages must not show it.
    for (const QString &name : {QStringLiteral("Één"), QStringLiteral("ürgent")})
        kb::SaveProblem(db, {name, QStringLiteral("Ézel"), QStringLiteral("x"), QStringLiteral("y")}, QString(), QDate(2024, 5, 17));
    // The settings row holds text, a yes/no and a date side by side, so each of these kinds has to
    // cross between the engines. Verwerking lies a day before the earliest problem date, 17 May.
    auto settings = db.OpenRecordset(QStringLiteral("Instellingen"));
    settings->AddNew();
    settings->Fields(QStringLiteral("htmldirectory")).SetValue(htmlDir);
    settings->Fields(QStringLiteral("ftpdirectory")).SetValue(QStringLiteral("/www"));
    settings->Fields(QStringLiteral("ftp")).SetValue(false);
    settings->Fields(QStringLiteral("wachtwoord")).SetValue(QStringLiteral("enc1:AAAA"));
    settings->Fields(QStringLiteral("Verwerking")).SetValue(QDate(2024, 5, 16));
    // Each of the four texts names its own field, so two that changed places would be noticed.
    for (const char *field : {"paginaheader", "paginafooter", "indexheader", "indexfooter"})
        settings->Fields(QString::fromLatin1(field)).SetValue(QStringLiteral("<html>\r\n<!-- %1 -->").arg(QString::fromLatin1(field)));
    settings->Update();
    kb::EnsureAllAdditions(db);
    db.Execute(QStringLiteral("INSERT INTO Verbinding (modus, beveiliging) VALUES ('actief', 'geen')"));
    db.Execute(QStringLiteral("INSERT INTO Website (zoeken, controle) VALUES (?, ?)"), {true, false});
    const Result<kb::ImageData> image = kb::ImageFromBytes(ImageSamples::Png(12, 8), QString());
    // The id goes into the tag below, which ties the stored image to the text of "Agenda". Without
    // that reference the image would be a row that no problem uses.
    const int id = kb::StoreImage(db, *image, 0);
    db.Execute(QStringLiteral("UPDATE Probleem SET Oplossing = ? WHERE Probleem = 'Agenda'"),
               {kb::ImageTag(id, *image, QStringLiteral("a.png"))});
}

// The pages of a run, each without its last line (the credit footer's moment).
QMap<QString, QByteArray> Pages(const QString &dir)
{
    // Only the files directly in the directory are read. The image lies in the subdirectory afb,
    // so the round trip compares it separately.
    QMap<QString, QByteArray> pages;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        QByteArray bytes = ReadFileBytes(dir + QLatin1Char('/') + name);
        // A page ends in a line break, which starts at size - 2. Searching backwards from size - 3
        // skips it and finds the break before the last line. With "a\r\nb\r\n", six bytes, the
        // search starts at 3, finds the break at 1 and leaves "a".
        bytes.truncate(bytes.lastIndexOf("\r\n", bytes.size() - 3));
        pages.insert(name, bytes);
    }
    return pages;
}

// Runs the generator and returns its pages, or an empty map when the run fails. A caller must
// check that the first map holds pages, because two failed runs would compare as equal.
QMap<QString, QByteArray> Generate(dao::Database &db, const QString &htmlDir)
{
    // Emptied first, so that a page left by an earlier run cannot pass for one of this run. The
    // file and the server name the same directory in their settings, so the pages must be read
    // before the next call.
    QDir(htmlDir).removeRecursively();
    QDir().mkpath(htmlDir);
    RunValues runValues;
    RecordingFeedback feedback;
    // Fill stores ftp as false, so the run needs no publisher.
    if (!GenerateWebSite(db, runValues, feedback, nullptr))
        return {};
    return Pages(htmlDir);
}

}  // namespace

// The tests share one PostgreSQL server, but each asks it for a new database and makes its own
// program directory, so none depends on what another left behind.
class TestCopyDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTripKeepsEverything();
    void targetThatHoldsAKnowledgeBaseIsRefused_data();
    void targetThatHoldsAKnowledgeBaseIsRefused();
    void commandLineCopies();
    void fileWrittenByAnotherProgramArrives();

private:
    // Borrowed from PostgresServer::Shared(), not owned. It is set in initTestCase, which Qt Test
    // runs before the tests.
    PostgresServer *server_ = nullptr;
};

void TestCopyDatabase::initTestCase()
{
    // A fixed locale keeps date texts the same on every machine.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    server_ = &PostgresServer::Shared();
    // A failure here makes Qt Test skip the test functions, so they may use server_ without asking
    // again.
    QVERIFY2(server_->IsRunning(), qPrintable(server_->Error()));
}

void TestCopyDatabase::roundTripKeepsEverything()
{
    TempProgramDir program;
    const QString htmlDir = program.FilePath(QStringLiteral("web"));
    const QString back = program.FilePath(QStringLiteral("terug.mdb"));
    const QString url = server_->CreateDatabase();
    {
        // The block closes the source before the copy opens it by its path. The other tests do the
        // same.
        auto file = program.Open();
        Fill(*file, htmlDir);
    }
    const auto toServer = kb::CopyKnowledgeBase(program.KnowledgeBasePath(), url);
    QVERIFY2(toServer.ok(), qPrintable(toServer.message()));
    // Six problems were saved and one was removed, so the report must count five.
    QVERIFY2(toServer->contains(QStringLiteral("Probleem 5")), qPrintable(*toServer));
    const auto toFile = kb::CopyKnowledgeBase(url, back);
    QVERIFY2(toFile.ok(), qPrintable(toFile.message()));

    auto file = program.Open();
    auto server = kb::OpenKnowledgeBase(QString(), url);
    auto returned = kb::OpenKnowledgeBase(QString(), back);
    const QStringList original = Dump(*file);
    // Keeps the comparisons below from passing on dumps that are empty or nearly so.
    QVERIFY(original.size() > 8);
    QCOMPARE(Dump(*server), original);
    QCOMPARE(Dump(*returned), original);

    // The search index is built anew on each target.
    for (dao::Database *db : {server.get(), returned.get()}) {
        // Dump leaves the index tables out, so this search is what shows that the index works on
        // the copies. The lower-case word must find the title "Agenda".
        const QVector<kb::SearchHit> hits = kb::SearchProblems(*db, QStringLiteral("agenda"));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].title, QStringLiteral("Agenda"));
    }

    // Same pages from either engine.
    const QMap<QString, QByteArray> fromFile = Generate(*file, htmlDir);
    // An empty map would mean a failed run, and the next comparison would then prove nothing.
    QVERIFY2(fromFile.contains(QStringLiteral("index.html")) && fromFile.size() >= 6, qPrintable(QStringList(fromFile.keys()).join(QLatin1Char(' '))));
    QCOMPARE(Generate(*server, htmlDir), fromFile);
    // The image arrived with its bytes.
    QCOMPARE(ReadFileBytes(htmlDir + QStringLiteral("/afb/1.png")), ImageSamples::Png(12, 8));

    // The counters stand where they stood: a removed id is not given out again.
    const qint64 next = NextApplicationId(*file);
    // Ids 1 to 6 have been given out, 3 of them to a removed application, so the next is 7. This
    // comes last because it adds a row to each database.
    QCOMPARE(next, 7);
    QCOMPARE(NextApplicationId(*server), next);
    QCOMPARE(NextApplicationId(*returned), next);
}

void TestCopyDatabase::targetThatHoldsAKnowledgeBaseIsRefused_data()
{
    QTest::addColumn<bool>("serverTarget");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestCopyDatabase::targetThatHoldsAKnowledgeBaseIsRefused()
{
    QFETCH(bool, serverTarget);
    TempProgramDir program;
    {
        auto source = program.Open();
        Fill(*source, program.FilePath(QStringLiteral("web")));
    }
    const QString target = serverTarget ? server_->CreateDatabase() : program.FilePath(QStringLiteral("doel.mdb"));
    // A file target must first be made a knowledge base. The server's new database needs no such
    // call here: opening it is enough for SaveProblem to work.
    if (!serverTarget)
        kb::CreateEmptyKnowledgeBase(target);
    {
        auto db = kb::OpenKnowledgeBase(QString(), target);
        // One problem is enough to make the target count as holding a knowledge base.
        kb::SaveProblem(*db, {QStringLiteral("Al hier"), QStringLiteral("t"), QString(), QString()}, QString());
    }
    // The opened database is a temporary that is closed at the end of this statement, so no
    // connection stays open on the target during the copy.
    const QStringList before = Dump(*kb::OpenKnowledgeBase(QString(), target));
    const auto copied = kb::CopyKnowledgeBase(program.KnowledgeBasePath(), target);
    QVERIFY(!copied.ok());
    QVERIFY2(copied.message().contains(QStringLiteral("bevat al een kennisbank")), qPrintable(copied.message()));
    // The refusal must come before anything is written, so the target's rows are the same as
    // before.
    QCOMPARE(Dump(*kb::OpenKnowledgeBase(QString(), target)), before);
}

void TestCopyDatabase::commandLineCopies()
{
    TempProgramDir program;
    {
        auto source = program.Open();
        Fill(*source, program.FilePath(QStringLiteral("web")));
    }
    const QString url = server_->CreateDatabase();
    // These only provide names that are cleaned up afterwards. The run writes through the C
    // streams opened below, since that is what RunHeadlessIn takes.
    QTemporaryFile out, err;
    QVERIFY(out.open() && err.open());
    std::FILE *outFile = std::fopen(QFile::encodeName(out.fileName()).constData(), "w");
    std::FILE *errFile = std::fopen(QFile::encodeName(err.fileName()).constData(), "w");
    const int status = RunHeadlessIn(program.Path(), {QStringLiteral("--copy-database"), program.KnowledgeBasePath(), url},
                                     PublisherFactory(), outFile, errFile);
    // Closing writes out what the streams still buffer, so it has to come before the files are
    // read.
    std::fclose(outFile);
    std::fclose(errFile);
    QCOMPARE(status, 0);
    QVERIFY(ReadFileBytes(err.fileName()).isEmpty());
    QVERIFY(ReadFileBytes(out.fileName()).startsWith("Gekopieerd van "));
    QCOMPARE(Dump(*kb::OpenKnowledgeBase(QString(), url)), Dump(*program.Open()));

    // Once more to the same target: refused, one line, exit 1.
    errFile = std::fopen(QFile::encodeName(err.fileName()).constData(), "w");
    // Opening with "w" empties the file, so the line counted at the end belongs to the second run
    // alone.
    outFile = std::fopen(QFile::encodeName(out.fileName()).constData(), "w");
    QCOMPARE(RunHeadlessIn(program.Path(), {QStringLiteral("--copy-database"), program.KnowledgeBasePath(), url},
                           PublisherFactory(), outFile, errFile),
             1);
    std::fclose(outFile);
    std::fclose(errFile);
    QCOMPARE(ReadFileBytes(err.fileName()).count('\n'), 1);
}

void TestCopyDatabase::fileWrittenByAnotherProgramArrives()
{
    // The three tables as another program might make them: no AUTOINCREMENT (so no
    // counters kept), no indexes, dates and yes/no in forms of its own.
    TempProgramDir program(false);
    const QString path = program.FilePath(QStringLiteral("elders.mdb"));
    {
        // A named connection of its own, apart from those of the knowledge base code, so that the
        // tables are made without any of it.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("elders"));
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // The ids 7 and 40 leave a gap, one date and one text are NULL, and char(13) and char(10)
        // give a line break inside a text. SQLite keeps 'Ja' as text although the column is called
        // BOOLEAN.
        for (const char *statement :
             {"CREATE TABLE Applicatie (ApplicatieID INTEGER PRIMARY KEY, ApplicatieNaam TEXT, ApplicatieDatum DATE)",
              "CREATE TABLE Probleem (ProbleemID INTEGER PRIMARY KEY, ApplicatieID INTEGER, Probleem TEXT,"
              " Uitwerking LONGTEXT, Oplossing LONGTEXT, Datum DATE)",
              "CREATE TABLE Instellingen (htmldirectory VARCHAR(255), ftpdirectory VARCHAR(255), ftp BOOLEAN,"
              " host VARCHAR(255), wachtwoord VARCHAR(255), usernaam VARCHAR(255), Verwerking DATE,"
              " paginaheader LONGTEXT, paginafooter LONGTEXT, indexheader LONGTEXT, indexfooter LONGTEXT)",
              "INSERT INTO Applicatie VALUES (7, 'Excel', '2023-03-04')",
              "INSERT INTO Applicatie VALUES (40, 'word', NULL)",
              "INSERT INTO Probleem VALUES (12, 7, 'Formule', 'a' || char(13) || char(10) || 'b', NULL, '2023-03-04')",
              "INSERT INTO Instellingen (htmldirectory, ftp, Verwerking) VALUES ('/srv/www', 'Ja', '2023-01-01')"})
            QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
        raw.close();
    }
    // Qt wants a connection removed only when no QSqlDatabase or QSqlQuery uses it any more, hence
    // the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("elders"));
    const QString url = server_->CreateDatabase();
    const auto copied = kb::CopyKnowledgeBase(path, url);
    QVERIFY2(copied.ok(), qPrintable(copied.message()));
    auto source = kb::OpenKnowledgeBase(QString(), path);
    auto server = kb::OpenKnowledgeBase(QString(), url);
    // Read from the source itself, so everything but the yes/no must arrive exactly as it stands
    // there.
    QStringList expected = Dump(*source);
    // The yes/no arrives as the yes it stands for.
    expected.replaceInStrings(QStringLiteral("ftp=Ja"), QStringLiteral("ftp=true"));
    QCOMPARE(Dump(*server), expected);
    // Without a kept counter the highest id decides: 40 is in use, so the next is 41. A counter
    // starting at 1 would run into existing ids later.
    QCOMPARE(NextApplicationId(*server), 41);
}

QTEST_GUILESS_MAIN(TestCopyDatabase)
#include "tst_copydatabase.moc"
