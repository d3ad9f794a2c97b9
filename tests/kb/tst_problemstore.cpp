// Saving a problem against a real knowledge-base file: every outcome, and what is refused.
#include "kb/ProblemStore.h"
#include "platform/clock/DateForms.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace KbFixture;

namespace {
// The starting rows carry kOld and the saves are given kToday, so a date column shows whether a
// save touched its row. Fixed dates also keep the results independent of the day the tests run.
const QDate kOld(2001, 1, 1);
const QDate kToday(2024, 5, 17);
// Quotes, CRLF line ends, a euro sign, ß and closing blank lines: wrong quoting, converted line
// ends, a lost character or trimming would all show up when the text is compared after the save.
const QString kElaboration = QStringLiteral("Regel één met 'aanhalingstekens'\r\nRegel 2: € 12,50 en Straße\r\n\r\n");
const QString kSolution = QStringLiteral("<A HREF=\"http://x/\">O'Neill</A>\r\n<PRE>[a] [b]</PRE>");
}  // namespace

// Runs kb::SaveProblem against a fresh knowledge base and checks both what it reports and what the
// tables hold afterwards. The second argument after the database is the label of the shown
// problem: empty asks for a new row, a number points at the row to change. init() rebuilds the
// same two applications and one problem before each test and each data row, so counts start at 2
// and 1. The results are mostly read back with direct SQL through Text and Count, apart from the
// store's own reading functions.
class TestProblemStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void outcomeByCase_data();
    void outcomeByCase();
    void refusedSavesStoreNothing_data();
    void refusedSavesStoreNothing();
    void fullCountersRefuseOnlyNewRows();
    void applicationNotFoundAfterAddingStopsTheSave();
    void engineErrorHalfwayStoresNothing();
    void savingTwiceStoresTwoProblems();
    void todayIsStoredAsIsoDate_data();
    void todayIsStoredAsIsoDate();
    void saveFindsWhatOthersDidMeanwhile_data();
    void saveFindsWhatOthersDidMeanwhile();
    void overwriteAfterConflictStoresOwnText();

private:
    // Triggers that make the engine misbehave, in each engine's own words.
    void EngineStatements(const QStringList &sqlite, const QStringList &postgres);
    // First value of the result as text; a null comes back as an empty string, so the two cannot
    // be told apart here.
    QString Text(const QString &statement, const QVariantList &parameters = {});
    // The table name is pasted into the SQL, since a name cannot be bound as a parameter; pass
    // fixed names.
    int Count(const QString &table);

    // Declared before db_, so at destruction the database goes first and its directory after it.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    int word_ = 0;
    int excel_ = 0;
    // Id of the one problem that init() stores, titled Oud and belonging to Word; tests pass it as
    // label to act as if it were on screen.
    int shown_ = 0;
};

void TestProblemStore::init()
{
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    // The database of the previous test is let go before the directory it came from is replaced on
    // the next line.
    db_.reset();
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
    word_ = AddApplication(*db_, QStringLiteral("Word"), kOld);
    excel_ = AddApplication(*db_, QStringLiteral("Excel"), kOld);
    shown_ = AddProblem(*db_, word_, QStringLiteral("Oud"), QStringLiteral("e"), QStringLiteral("s"), kOld);
}

// Runs the list that fits the engine under test, on the store's own connection. The PostgreSQL
// statements quote table and column names because that engine folds unquoted names to lower case.
// A failing statement marks the test as failed but returns only from this helper, so the calling
// test still runs on.
void TestProblemStore::EngineStatements(const QStringList &sqlite, const QStringList &postgres)
{
    for (const QString &statement : TestEngine() == dao::Engine::Postgres ? postgres : sqlite) {
        QSqlQuery query(db_->Connection());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    // The statements went past db_ through a bare query, so its catalogue is read again
    // afterwards.
    db_->ReloadCatalogue();
}

QString TestProblemStore::Text(const QString &statement, const QVariantList &parameters)
{
    return Scalar(*db_, statement, parameters).toString();
}

int TestProblemStore::Count(const QString &table)
{
    return Scalar(*db_, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// Whether a row is added depends on two things: an unknown application always brings a new problem
// with it, and a known one does so only when no problem is shown.
void TestProblemStore::outcomeByCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("problemShown");
    QTest::addColumn<bool>("newApplication");
    QTest::addColumn<bool>("newProblem");

    QTest::newRow("existing application, no problem shown") << QStringLiteral("Word") << false << false << true;
    // Must end up at the stored Word, so the number of applications stays 2. The lookup of the
    // target id in outcomeByCase also uses the typed spelling and has to match Word.
    QTest::newRow("existing application in other letter case") << QStringLiteral("wORD") << false << false << true;
    QTest::newRow("existing application, problem shown") << QStringLiteral("Word") << true << false << false;
    // The shown problem belongs to Word but the save names Excel: the texts go into the shown
    // problem, which stays under Word, while Excel gets the new date.
    QTest::newRow("another existing application, problem shown") << QStringLiteral("Excel") << true << false << false;
    QTest::newRow("new application, no problem shown") << QStringLiteral("Nieuw 'ding'") << false << true << true;
    // The shown problem is not moved to the new application; a second problem is stored there
    // instead.
    QTest::newRow("new application, problem shown") << QStringLiteral("Nieuw 'ding'") << true << true << true;
}

void TestProblemStore::outcomeByCase()
{
    QFETCH(QString, name);
    QFETCH(bool, problemShown);
    QFETCH(bool, newApplication);
    QFETCH(bool, newProblem);

    // The id replaces the %1, so with id 1 the title ends in [1]. Brackets and quotes in names and
    // titles have to be stored literally.
    const QString title = QStringLiteral("Titel met [haak] [%1]").arg(shown_);
    const QString label2 = problemShown ? QString::number(shown_) : QString();
    const kb::SaveOutcome outcome = kb::SaveProblem(*db_, {name, title, kElaboration, kSolution}, label2, kToday);

    QVERIFY(outcome.stored);
    QCOMPARE(outcome.message, QString());
    // After adding a problem the label comes back empty, so a next save with it adds yet another
    // one; after a change it stays on the same problem.
    QCOMPARE(outcome.label2, newProblem ? QString() : label2);
    QCOMPARE(Count(QStringLiteral("Applicatie")), newApplication ? 3 : 2);
    QCOMPARE(Count(QStringLiteral("Probleem")), newProblem ? 2 : 1);

    // Only the named application is stamped with today.
    const int target = Scalar(*db_, QStringLiteral("SELECT ApplicatieID FROM Applicatie WHERE ApplicatieNaam = ?"), {name}).toInt();
    // Exactly one row may carry today; the check after it makes sure that this row is the named
    // application.
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Applicatie WHERE ApplicatieDatum = ?"), {kToday.toString(Qt::ISODate)}),
             QStringLiteral("1"));
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {target}),
             kToday.toString(Qt::ISODate));
    if (newApplication)
        QCOMPARE(Text(QStringLiteral("SELECT ApplicatieNaam FROM Applicatie WHERE ApplicatieID = ?"), {target}), name);

    // The column name is filled in with arg() and the id is bound to the question mark, as SQL has
    // no parameters for column names.
    const QString row = QStringLiteral("SELECT %1 FROM Probleem WHERE ProbleemID = ?");
    // Counts on a new problem getting the highest id in the table.
    const int stored = newProblem ? Scalar(*db_, QStringLiteral("SELECT max(ProbleemID) FROM Probleem")).toInt() : shown_;
    QCOMPARE(Text(row.arg(QStringLiteral("Uitwerking")), {stored}), kElaboration);
    QCOMPARE(Text(row.arg(QStringLiteral("Oplossing")), {stored}), kSolution);
    QCOMPARE(Text(row.arg(QStringLiteral("Datum")), {stored}), kToday.toString(Qt::ISODate));
    if (newProblem) {
        QCOMPARE(Text(row.arg(QStringLiteral("Probleem")), {stored}), title);
        QCOMPARE(Scalar(*db_, row.arg(QStringLiteral("ApplicatieID")), {stored}).toInt(), target);
        // The problem that was shown is left as it was.
        QCOMPARE(Text(row.arg(QStringLiteral("Uitwerking")), {shown_}), QStringLiteral("e"));
        QCOMPARE(Text(row.arg(QStringLiteral("Datum")), {shown_}), kOld.toString(Qt::ISODate));
    } else {
        // A change keeps the problem's title and its application.
        QCOMPARE(Text(row.arg(QStringLiteral("Probleem")), {shown_}), QStringLiteral("Oud"));
        QCOMPARE(Scalar(*db_, row.arg(QStringLiteral("ApplicatieID")), {shown_}).toInt(), word_);
    }
    // Reads the row once more through the store, so that its reading side is held to the same
    // unchanged texts as the direct SQL above.
    const auto reread = kb::ReadProblem(*db_, stored);
    QVERIFY(reread);
    QCOMPARE(reread->elaboration, kElaboration);
    QCOMPARE(reread->solution, kSolution);
}

// messagePart is the piece of the message that tells the user what was wrong: the field left
// empty, or the label that could not be used.
void TestProblemStore::refusedSavesStoreNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("empty application name") << QString() << QStringLiteral("t") << QString() << QStringLiteral("applicatie");
    QTest::newRow("blank application name") << QStringLiteral("   ") << QStringLiteral("t") << QString() << QStringLiteral("applicatie");
    QTest::newRow("empty title") << QStringLiteral("Word") << QString() << QString() << QStringLiteral("titel");
    // The table holds a single problem at this point, so 999 points at nothing. The save must not
    // fall back to adding a new row.
    QTest::newRow("shown problem no longer stored") << QStringLiteral("Word") << QStringLiteral("t") << QStringLiteral("999")
                                                    << QStringLiteral("999");
    QTest::newRow("shown problem not a number") << QStringLiteral("Excel") << QStringLiteral("t") << QStringLiteral("x1")
                                                << QStringLiteral("x1");
}

void TestProblemStore::refusedSavesStoreNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, label2);
    QFETCH(QString, messagePart);

    const kb::SaveOutcome outcome = kb::SaveProblem(*db_, {name, title, kElaboration, kSolution}, label2, kToday);
    QVERIFY(!outcome.stored);
    QVERIFY(outcome.warning);
    QVERIFY2(outcome.message.contains(messagePart, Qt::CaseInsensitive), qPrintable(outcome.message));
    QVERIFY(outcome.message.contains(QStringLiteral("niets bewaard")));
    // The label comes back as it was given, even when it is unusable.
    QCOMPARE(outcome.label2, label2);
    QCOMPARE(Count(QStringLiteral("Applicatie")), 2);
    QCOMPARE(Count(QStringLiteral("Probleem")), 1);
    // ISO dates sort as text in date order, so the maximum would be 2024-05-17 if even one
    // application had been stamped. Still finding 2001-01-01 shows that none was.
    QCOMPARE(Text(QStringLiteral("SELECT max(ApplicatieDatum) FROM Applicatie")), kOld.toString(Qt::ISODate));
    QCOMPARE(Text(QStringLiteral("SELECT Oplossing FROM Probleem")), QStringLiteral("s"));
}

void TestProblemStore::fullCountersRefuseOnlyNewRows()
{
    // With 32767 taken there is no next application id to give out, and the message has to name
    // that number. The count of 3 is Word, Excel and this row, without Nieuw.
    db_->Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieID, ApplicatieNaam) VALUES (32767, 'Vol')"));
    kb::SaveOutcome outcome = kb::SaveProblem(*db_, {QStringLiteral("Nieuw"), QStringLiteral("t"), {}, {}}, QString(), kToday);
    QVERIFY(!outcome.stored);
    QVERIFY(outcome.message.contains(QStringLiteral("32767")));
    QCOMPARE(Count(QStringLiteral("Applicatie")), 3);

    // Now the same for problems. Word already exists, so the full application table plays no part
    // in this save and the refusal comes from the problem ids.
    db_->Execute(QStringLiteral("INSERT INTO Probleem (ProbleemID, ApplicatieID, Probleem) VALUES (32767, ?, 'Vol')"), {word_});
    outcome = kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("t"), {}, {}}, QString(), kToday);
    QVERIFY(!outcome.stored);
    QVERIFY(outcome.message.contains(QStringLiteral("32767")));
    QCOMPARE(Count(QStringLiteral("Probleem")), 2);
    // The refused problem must not leave its application stamped with the new date either.
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {word_}),
             kOld.toString(Qt::ISODate));

    // A stored problem can still be changed.
    outcome = kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Oud"), QStringLiteral("nieuw"), {}},
                              QString::number(shown_), kToday);
    QVERIFY(outcome.stored);
    QCOMPARE(Text(QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = ?"), {shown_}), QStringLiteral("nieuw"));
}

// The trigger turns Nieuw into Nieuw* as soon as it is inserted, so looking the application up by
// the name that was given finds nothing, and the save has to stop there.
void TestProblemStore::applicationNotFoundAfterAddingStopsTheSave()
{
    // Something in the engine stores the name otherwise than it was given.
    EngineStatements({QStringLiteral("CREATE TRIGGER rename AFTER INSERT ON Applicatie BEGIN "
                                     "UPDATE Applicatie SET ApplicatieNaam = NEW.ApplicatieNaam || '*' "
                                     "WHERE ApplicatieID = NEW.ApplicatieID; END")},
                     {QStringLiteral("CREATE FUNCTION rename() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "UPDATE \"Applicatie\" SET \"ApplicatieNaam\" = NEW.\"ApplicatieNaam\" || '*' "
                                     "WHERE \"ApplicatieID\" = NEW.\"ApplicatieID\"; RETURN NEW; END $$"),
                      QStringLiteral("CREATE TRIGGER rename AFTER INSERT ON \"Applicatie\" FOR EACH ROW EXECUTE FUNCTION rename()")});
    const kb::SaveOutcome outcome =
        kb::SaveProblem(*db_, {QStringLiteral("Nieuw"), QStringLiteral("t"), {}, {}}, QString::number(shown_), kToday);
    QVERIFY(!outcome.stored);
    QCOMPARE(outcome.message, QStringLiteral("niets gevonden?"));
    // Unlike the refusals in refusedSavesStoreNothing, this outcome is reported without the
    // warning flag.
    QVERIFY(!outcome.warning);
    QCOMPARE(outcome.label2, QString::number(shown_));
    // The application had already been inserted when the lookup failed, so a count of 2 shows that
    // the insert was undone.
    QCOMPARE(Count(QStringLiteral("Applicatie")), 2);
    QCOMPARE(Count(QStringLiteral("Probleem")), 1);
}

// The trigger sits on Probleem and not on Applicatie, so the new application can go in before the
// problem row, which needs its id, is refused. Both have to be gone afterwards.
void TestProblemStore::engineErrorHalfwayStoresNothing()
{
    EngineStatements({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Probleem BEGIN "
                                     "SELECT RAISE(ABORT, 'schijf vol'); END")},
                     {QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "RAISE EXCEPTION 'schijf vol'; END $$"),
                      QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"Probleem\" FOR EACH ROW EXECUTE FUNCTION refuse()")});
    kb::SaveOutcome outcome = kb::SaveProblem(*db_, {QStringLiteral("Nieuw"), QStringLiteral("t"), {}, {}}, QString(), kToday);
    QVERIFY(!outcome.stored);
    QVERIFY(outcome.warning);
    // The engine's own words must reach the user, together with the name of the table it happened
    // in.
    QVERIFY2(outcome.message.contains(QStringLiteral("schijf vol")), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(QStringLiteral("Probleem")), qPrintable(outcome.message));
    QCOMPARE(Count(QStringLiteral("Applicatie")), 2);
    QCOMPARE(Count(QStringLiteral("Probleem")), 1);
    // RAISE(ABORT) in SQLite undoes the failing statement but leaves the transaction open, and
    // PostgreSQL refuses further work until a rollback. The store therefore has to end the
    // transaction itself.
    QVERIFY(!db_->InTransaction());

    EngineStatements({QStringLiteral("DROP TRIGGER refuse")}, {QStringLiteral("DROP TRIGGER refuse ON \"Probleem\"")});
    // The same save on the same connection, now without the trigger: the earlier error must not
    // have left anything behind that hinders it.
    outcome = kb::SaveProblem(*db_, {QStringLiteral("Nieuw"), QStringLiteral("t"), {}, {}}, QString(), kToday);
    QVERIFY(outcome.stored);
    QCOMPARE(Count(QStringLiteral("Applicatie")), 3);
}

void TestProblemStore::savingTwiceStoresTwoProblems()
{
    const kb::ProblemTexts texts{QStringLiteral("Word"), QStringLiteral("Oud [1]"), kElaboration, kSolution};
    kb::SaveOutcome outcome = kb::SaveProblem(*db_, texts, QString(), kToday);
    QVERIFY(outcome.stored);
    // Passes on the label from the first save, which is empty after an added problem. Equal
    // application, title and texts do not make the store reuse the first row.
    outcome = kb::SaveProblem(*db_, texts, outcome.label2, kToday);
    QVERIFY(outcome.stored);
    // The problem from init() plus the two saved here; the query below leaves out the first, as
    // its title is Oud without the number.
    QCOMPARE(Count(QStringLiteral("Probleem")), 3);
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Probleem WHERE Probleem = 'Oud [1]' AND Oplossing = ?"), {kSolution}),
             QStringLiteral("2"));
}

void TestProblemStore::todayIsStoredAsIsoDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Dutch") << QStringLiteral("nl_NL");
    QTest::newRow("American") << QStringLiteral("en_US");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

void TestProblemStore::todayIsStoredAsIsoDate()
{
    QFETCH(QString, locale);
    // Replaces the Dutch locale set by init(), and has to come before the save that writes the
    // dates.
    DateForms::SetLocaleForTesting(QLocale(locale));
    // No date is given here, unlike in the other tests, so the save has to take the current day by
    // itself.
    const kb::SaveOutcome outcome =
        kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Oud"), {}, {}}, QString::number(shown_));
    QVERIFY(outcome.stored);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(Text(QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {shown_}), today);
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {word_}), today);
}

void TestProblemStore::saveFindsWhatOthersDidMeanwhile_data()
{
    QTest::addColumn<QString>("otherStatement");  // what another copy does after this one showed the problem
    // Kept as an int so that the enum need not be registered as a metatype for the data table.
    QTest::addColumn<int>("conflict");
    QTest::newRow("nobody touched it") << QString() << int(kb::SaveConflict::None);
    QTest::newRow("other changed the elaboration")
        << QStringLiteral("UPDATE Probleem SET Uitwerking = 'van een ander', Datum = '2024-05-16' WHERE ProbleemID = ?")
        << int(kb::SaveConflict::ChangedMeanwhile);
    QTest::newRow("other changed the solution")
        << QStringLiteral("UPDATE Probleem SET Oplossing = 'van een ander' WHERE ProbleemID = ?")
        << int(kb::SaveConflict::ChangedMeanwhile);
    // The solution held s when it was shown, so an emptied column counts as a change as well.
    QTest::newRow("other emptied the solution")
        << QStringLiteral("UPDATE Probleem SET Oplossing = NULL WHERE ProbleemID = ?") << int(kb::SaveConflict::ChangedMeanwhile);
    // Only the date differs from what was shown. The texts are still the same, so nothing of the
    // other's would be lost and the save goes through.
    QTest::newRow("other saved the same texts again")
        << QStringLiteral("UPDATE Probleem SET Datum = '2024-05-16' WHERE ProbleemID = ?") << int(kb::SaveConflict::None);
    QTest::newRow("other removed it")
        << QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = ?") << int(kb::SaveConflict::RemovedMeanwhile);
}

void TestProblemStore::saveFindsWhatOthersDidMeanwhile()
{
    QFETCH(QString, otherStatement);
    QFETCH(int, conflict);
    // The order matters: the problem is read first and what was shown is kept in loaded, and only
    // then does the other copy write. Read afterwards, loaded would already hold the other's text
    // and no conflict could be found.
    const std::optional<kb::ShownProblem> shown = kb::ReadProblem(*db_, shown_);
    QVERIFY(shown);
    const kb::LoadedProblem loaded = kb::LoadedFrom(shown_, *shown);
    if (!otherStatement.isEmpty()) {
        // A second database object opened from the same directory plays the other copy. It is gone
        // at the end of this block, before the save below starts.
        auto other = dir_->Open();
        other->Execute(otherStatement, {shown_});
    }
    // Taken after the other's statement, so it holds what the save must leave alone: the other's
    // text, or an empty string once the row is removed.
    const QString before = Text(QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = ?"), {shown_});

    // Passing loaded is what makes the save compare the stored problem with what was shown.
    const kb::SaveOutcome outcome = kb::SaveProblem(
        *db_, {QStringLiteral("Word"), QStringLiteral("Oud"), QStringLiteral("mijn tekst"), QStringLiteral("mijn oplossing")},
        QString::number(shown_), kToday, &loaded);
    QCOMPARE(int(outcome.conflict), conflict);
    QCOMPARE(outcome.stored, conflict == int(kb::SaveConflict::None));
    QCOMPARE(Count(QStringLiteral("Probleem")), conflict == int(kb::SaveConflict::RemovedMeanwhile) ? 0 : 1);
    if (conflict == int(kb::SaveConflict::None)) {
        QVERIFY(outcome.message.isEmpty());
        QCOMPARE(Text(QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = ?"), {shown_}), QStringLiteral("mijn tekst"));
        return;
    }
    // Nothing of the save happened: the other's text and the application's date stay.
    QCOMPARE(outcome.message, conflict == int(kb::SaveConflict::ChangedMeanwhile) ? kb::kChangedMeanwhile : kb::kRemovedMeanwhile);
    QVERIFY(outcome.message.startsWith(QStringLiteral("Dit probleem is intussen door een ander ")));
    QCOMPARE(outcome.label2, QString::number(shown_));
    QCOMPARE(Text(QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = ?"), {shown_}), before);
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {word_}),
             kOld.toString(Qt::ISODate));
}

// The way on after a conflict: the first save is held back because loaded no longer matches, and
// the same texts are then saved again without loaded, which skips the comparison and replaces the
// other's text.
void TestProblemStore::overwriteAfterConflictStoresOwnText()
{
    // The result is dereferenced unchecked; this relies on init() having stored the problem.
    const kb::LoadedProblem loaded = kb::LoadedFrom(shown_, *kb::ReadProblem(*db_, shown_));
    // The second database object is a temporary and is gone at the end of this statement, before
    // the saves begin.
    dir_->Open()->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = 'van een ander' WHERE ProbleemID = ?"), {shown_});
    const kb::ProblemTexts mine{QStringLiteral("Word"), QStringLiteral("Oud"), QStringLiteral("mijn tekst"), QString()};
    QCOMPARE(kb::SaveProblem(*db_, mine, QString::number(shown_), kToday, &loaded).conflict, kb::SaveConflict::ChangedMeanwhile);
    const kb::SaveOutcome overwritten = kb::SaveProblem(*db_, mine, QString::number(shown_), kToday);
    QVERIFY(overwritten.stored);
    QCOMPARE(Text(QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = ?"), {shown_}), QStringLiteral("mijn tekst"));
}

// This macro defines main(), so the file has to be built as a test program of its own, separate
// from the other tests.
QTEST_GUILESS_MAIN(TestProblemStore)
#include "tst_problemstore.moc"
