// What the knowledge base's statements and the browsing reads return from a real file.
#include "kb/ProblemStore.h"
#include "kb/Statements.h"
#include "platform/clock/DateForms.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QtTest>

using namespace KbFixture;

// Runs the knowledge base's reading functions and SQL statements against a real database and
// compares what comes back, in most cases with the row order. Before each test, and before each
// row of a data table, init sets up a new program directory and opens its database. The tests fill
// it through AddApplication and AddProblem and use the returned ids as expected values. Entry
// texts go both ways: ProblemEntryText builds them and ParseProblemID reads the id back, giving 0
// when it cannot.
class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void init();
    void applicationNamesIgnoreLetterCase();
    void problemsOfApplicationBindTheName_data();
    void problemsOfApplicationBindTheName();
    void problemsOfApplicationByTitleWithoutRegardToCase();
    void readProblemShowsMissingTextsAsEmpty();
    void readProblemOfMissingRowOrApplication();
    void entryTextAndParsedId_data();
    void entryTextAndParsedId();
    void parseProblemIdOfDamagedEntries_data();
    void parseProblemIdOfDamagedEntries();
    void siteAndOverviewStatements();

private:
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
};

void TestStatements::init()
{
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    // The previous test's database has to go before dir_ is replaced, because it was opened
    // through the old directory object. The order in which the members are declared gives the same
    // sequence on destruction.
    db_.reset();
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
}

void TestStatements::applicationNamesIgnoreLetterCase()
{
    QCOMPARE(kb::ApplicationNames(*db_), QStringList());
    for (const char *name : {"word", "Excel", "access", "Basic"})
        AddApplication(*db_, QString::fromLatin1(name));
    // Sorting by character code would give Basic, Excel, access, word, as capitals come before
    // small letters.
    QCOMPARE(kb::ApplicationNames(*db_), (QStringList{"access", "Basic", "Excel", "word"}));
}

void TestStatements::problemsOfApplicationBindTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << QStringLiteral("Lotus 1-2-3 van O'Neill");
    // Were the name pasted into the SQL text, its quote could end the string and OR 1=1 would
    // match every application. The test would then also find the problem of Ander.
    QTest::newRow("quote and semicolon") << QStringLiteral("x\" OR 1=1; --");
    // In a LIKE pattern % matches any run of characters and _ any single one; here both have to
    // count as themselves.
    QTest::newRow("like wildcards") << QStringLiteral("100% _Word_");
    QTest::newRow("non-ASCII") << QStringLiteral("Café € Straße");
}

void TestStatements::problemsOfApplicationBindTheName()
{
    QFETCH(QString, name);
    const int other = AddApplication(*db_, QStringLiteral("Ander"));
    AddProblem(*db_, other, QStringLiteral("Niet dit"));
    const int app = AddApplication(*db_, name);
    const int id = AddProblem(*db_, app, QStringLiteral("Start niet"));
    const QVector<kb::ProblemEntry> entries = kb::ProblemsOfApplication(*db_, name);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].id, id);
    QCOMPARE(entries[0].title, QStringLiteral("Start niet"));
}

void TestStatements::problemsOfApplicationByTitleWithoutRegardToCase()
{
    const int app = AddApplication(*db_, QStringLiteral("Word"));
    AddApplication(*db_, QStringLiteral("Leeg"));
    const int b = AddProblem(*db_, app, QStringLiteral("beeld [oud] blijft staan"));
    const int a = AddProblem(*db_, app, QStringLiteral("Afdrukken mislukt"));
    const int c = AddProblem(*db_, app, QStringLiteral("Crash"));
    const QVector<kb::ProblemEntry> entries = kb::ProblemsOfApplication(*db_, QStringLiteral("Word"));
    QCOMPARE(entries.size(), 3);
    // The titles were added as beeld, Afdrukken, Crash and come back as Afdrukken, beeld, Crash.
    // By character code beeld would be last.
    QCOMPARE(entries[0].id, a);
    QCOMPARE(entries[1].id, b);
    QCOMPARE(entries[2].id, c);
    QVERIFY(kb::ProblemsOfApplication(*db_, QStringLiteral("Leeg")).isEmpty());
}

void TestStatements::readProblemShowsMissingTextsAsEmpty()
{
    const int app = AddApplication(*db_, QStringLiteral("Excel"));
    const int id = AddProblem(*db_, app, QStringLiteral("Formule"), QVariant(), QStringLiteral("Regel 1\r\nRegel 2"));
    const auto problem = kb::ReadProblem(*db_, id);
    QVERIFY(problem);
    QCOMPARE(problem->applicationName, QStringLiteral("Excel"));
    QCOMPARE(problem->title, QStringLiteral("Formule"));
    QCOMPARE(problem->elaboration, QString());
    QCOMPARE(problem->solution, QStringLiteral("Regel 1\r\nRegel 2"));
}

void TestStatements::readProblemOfMissingRowOrApplication()
{
    // No application 99 exists. The problem row is there, yet the read gives nothing, just as for
    // an id that is not in the table.
    const int orphan = AddProblem(*db_, 99, QStringLiteral("Zonder applicatie"));
    QVERIFY(!kb::ReadProblem(*db_, orphan));
    QVERIFY(!kb::ReadProblem(*db_, 1234));
    QVERIFY(!kb::ReadProblem(*db_, 0));
}

void TestStatements::entryTextAndParsedId_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("id");
    QTest::newRow("plain") << QStringLiteral("Printer hangt") << 7;
    // The entry becomes Fout [12] in menu [Bestand] [345]. Only the last pair of brackets holds
    // the id; reading from the first would give 12.
    QTest::newRow("brackets in the title") << QStringLiteral("Fout [12] in menu [Bestand]") << 345;
    QTest::newRow("empty title") << QString() << 1;
    QTest::newRow("highest id") << QStringLiteral("x") << 32767;
}

void TestStatements::entryTextAndParsedId()
{
    QFETCH(QString, title);
    QFETCH(int, id);
    const QString entry = kb::ProblemEntryText(title, id);
    QCOMPARE(entry, title + QStringLiteral(" [") + QString::number(id) + QStringLiteral("]"));
    QCOMPARE(kb::ParseProblemID(entry), id);
}

void TestStatements::parseProblemIdOfDamagedEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("no bracket") << QStringLiteral("Titel 12");
    QTest::newRow("not a number") << QStringLiteral("Titel [twaalf]");
    QTest::newRow("empty brackets") << QStringLiteral("Titel []");
    QTest::newRow("bracket last") << QStringLiteral("Titel [");
    // The highest id accepted above is 32767, the largest signed 16-bit number. 40000 has to give
    // 0 and not the -25536 it would wrap to.
    QTest::newRow("beyond 16 bits") << QStringLiteral("Titel [40000]");
}

void TestStatements::parseProblemIdOfDamagedEntries()
{
    QFETCH(QString, entry);
    QCOMPARE(kb::ParseProblemID(entry), 0);
}

void TestStatements::siteAndOverviewStatements()
{
    const int word = AddApplication(*db_, QStringLiteral("word"), QDate(2020, 3, 1));
    const int excel = AddApplication(*db_, QStringLiteral("Excel"), QDate(2020, 3, 2));
    const int w1 = AddProblem(*db_, word, QStringLiteral("Zoeken"), QString(), QString(), QDate(2021, 6, 10));
    const int e1 = AddProblem(*db_, excel, QStringLiteral("afronden"), QString(), QString(), QDate(2021, 6, 12));
    // Dated on the cut-off day used below, so this problem must be absent from the changed ones,
    // while those of 10 and 12 June are present.
    const int e2 = AddProblem(*db_, excel, QStringLiteral("Grafiek"), QString(), QString(), QDate(2021, 6, 9));

    // Runs a statement and collects one column by position, row after row, so that comparing the
    // list checks values, count and order together.
    auto rows = [this](const QString &statement, int column) {
        QVariantList values;
        auto rs = db_->OpenRecordset(statement);
        for (; !rs->Eof(); rs->MoveNext())
            values << rs->Fields(column).Value();
        return values;
    };
    // Changed after the cut-off day itself, by application id.
    QCOMPARE(rows(kb::SqlProblemsChangedSince(QDate(2021, 6, 9)), 0), (QVariantList{w1, e1}));
    QCOMPARE(rows(kb::SqlOneProblem(e2), 4), (QVariantList{e2}));
    // Excel's problems come before word's although word was added first, so the rows are not
    // ordered by application id as in the statement for changed problems.
    QCOMPARE(rows(kb::kSqlAllProblemsWithApplication, 2), (QVariantList{e1, e2, w1}));
    QCOMPARE(rows(kb::kSqlAllApplications, 0), (QVariantList{excel, word}));
    QCOMPARE(rows(kb::kSqlAllApplications, 2).first().toDate(), QDate(2020, 3, 2));
    QCOMPARE(rows(kb::kSqlOverview, 2).first().toString(), QStringLiteral("Excel"));
    QCOMPARE(rows(kb::kSqlOverview, 0).size(), 3);

    // The overview's entries as the engine builds them: the same rows in the same order as
    // the three columns joined by the program, with each row's application id.
    QVariantList joined;
    for (auto rs = db_->OpenRecordset(kb::kSqlOverview); !rs->Eof(); rs->MoveNext())
        joined << rs->Fields(0).Text() + QLatin1Char(' ') + rs->Fields(1).Text() + QStringLiteral("; ")
                      + rs->Fields(2).Text();
    QCOMPARE(rows(kb::kSqlOverviewEntries, 1), joined);
    // Excel has two problems and word one, so its id appears twice, in step with the joined texts
    // above.
    QCOMPARE(rows(kb::kSqlOverviewEntries, 0), (QVariantList{excel, excel, word}));
    QCOMPARE(rows(kb::kSqlApplicationNames, 1).size(), 2);
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
