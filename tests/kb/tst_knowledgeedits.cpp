// Removing, renaming and moving against a real knowledge-base file: what each action
// changes, what it records for the site, and that a refused or failing action changes nothing.
#include "kb/KnowledgeEdits.h"
#include "kb/RemovalRecord.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace KbFixture;

namespace {
// Runs the actions that remove, rename and move on a small knowledge base and checks the rows they
// leave behind. init() dates all rows kOld and the actions are given kToday, so the date columns
// show which rows an action touched. What the site has to delete is read back with
// kb::RemovedPages. For refused and failing actions Snapshot() is taken before and after, and the
// two must be equal.
const QDate kOld(2001, 1, 1);
const QDate kToday(2024, 5, 17);
// Dates are read back from the database as text, so the expected values are text too: 2024-05-17
// here and 2001-01-01 for kOld.
const QString kTodayIso = kToday.toString(Qt::ISODate);
const QString kOldIso = kOld.toString(Qt::ISODate);
}  // namespace

// The fixture has an application with two problems, one with a single problem and one with none,
// so that removing one of several, removing the last one and removing an empty application can
// each be tried without further setup.
class TestKnowledgeEdits : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void removingAProblem_data();
    void removingAProblem();
    void removingAnApplicationTakesItsProblems();
    void renaming_data();
    void renaming();
    void movingAProblem();
    void movingIntoAnApplicationLeftEmptyKeepsItsPage();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void engineErrorHalfwayChangesNothing_data();
    void engineErrorHalfwayChangesNothing();
    void findApplicationByListedName();
    void onlyPageNamesOfTheSiteAreRemovable_data();
    void onlyPageNamesOfTheSiteAreRemovable();

private:
    // Every row of the three tables the actions touch, as text, to compare before and after.
    QStringList Snapshot();
    // Returns counts and dates alike as text, which is why counts are compared with strings such
    // as "2".
    QString Text(const QString &statement, const QVariantList &parameters = {})
    {
        return Scalar(*db_, statement, parameters).toString();
    }

    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    // The IDs the database gave to the rows of init(), set again before each test and each data
    // row.
    int word_ = 0, excel_ = 0, email_ = 0;
    int printing_ = 0, saving_ = 0, chart_ = 0;
};

void TestKnowledgeEdits::init()
{
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
    word_ = AddApplication(*db_, QStringLiteral("Word"), kOld);
    excel_ = AddApplication(*db_, QStringLiteral("Excel"), kOld);
    // Has no problems, and starts with an accented small letter: the renaming and finding tests
    // need a name whose capital form lies outside ASCII.
    email_ = AddApplication(*db_, QStringLiteral("émail"), kOld);
    printing_ = AddProblem(*db_, word_, QStringLiteral("Afdrukken"), QStringLiteral("e"), QStringLiteral("s"), kOld);
    saving_ = AddProblem(*db_, word_, QStringLiteral("Opslaan"), QStringLiteral("e"), QStringLiteral("s"), kOld);
    chart_ = AddProblem(*db_, excel_, QStringLiteral("Grafiek"), QStringLiteral("e"), QStringLiteral("s"), kOld);
}

// Runs after a failed test too, since a failing check only leaves the test function. The database
// closes before the directory it was opened from goes.
void TestKnowledgeEdits::cleanup()
{
    db_.reset();
    dir_.reset();
}

// Joins every row to one line, with the table's name in front, so that equal values in different
// tables stay apart. Ordering by the first column keeps two snapshots comparable when nothing
// changed.
QStringList TestKnowledgeEdits::Snapshot()
{
    QStringList rows;
    for (const char *table : {"Applicatie", "Probleem", "Verwijderd"}) {
        QSqlQuery query(db_->Connection());
        // Verwijderd need not exist before an action has made it. A table that cannot be read adds
        // no lines, so a missing table and an empty one look the same here.
        if (!query.exec(db_->Translate(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromLatin1(table)))))
            continue;
        while (query.next()) {
            QStringList values{QString::fromLatin1(table)};
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

void TestKnowledgeEdits::removingAProblem_data()
{
    QTest::addColumn<bool>("last");
    QTest::newRow("one of two: the application page stays") << false;
    QTest::newRow("the last one: the application page goes too") << true;
}

void TestKnowledgeEdits::removingAProblem()
{
    QFETCH(bool, last);
    // chart_ is Excel's only problem, while Word keeps saving_ after losing printing_; that
    // decides whether an application page disappears as well.
    const int removed = last ? chart_ : printing_;
    const int application = last ? excel_ : word_;
    // A problem of the application that is not involved; its date must stay old.
    const int other = last ? printing_ : chart_;

    const Status status = kb::RemoveProblem(*db_, removed, kToday);
    QVERIFY2(status.ok(), qPrintable(status.message()));
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Probleem WHERE ProbleemID = ?"), {removed}), QStringLiteral("0"));
    // One of the three problems is gone and no other went with it.
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Probleem")), QStringLiteral("2"));
    QCOMPARE(Text(QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {other}), kOldIso);
    // The application stays, touched today; the others are not.
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {application}), kTodayIso);
    // Of the three applications only the one that lost a problem has today's date, so two keep the
    // old one.
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Applicatie WHERE ApplicatieDatum = ?"), {kOldIso}), QStringLiteral("2"));

    QStringList expected{kb::ProblemPageName(removed)};
    if (last)
        expected << kb::ApplicationPageName(application);
    // The lists are compared position by position, so the expected names are put in the order in
    // which RemovedPages gives them.
    expected.sort();
    QCOMPARE(kb::RemovedPages(*db_), expected);
    QCOMPARE(Text(QStringLiteral("SELECT Datum FROM Verwijderd WHERE Pagina = ?"), {kb::ProblemPageName(removed)}), kTodayIso);
}

void TestKnowledgeEdits::removingAnApplicationTakesItsProblems()
{
    // Asking before anything was ever removed gives an empty list, not an error.
    QCOMPARE(kb::RemovedPages(*db_), QStringList());
    const Result<int> removed = kb::RemoveApplication(*db_, word_, kToday);
    QVERIFY2(removed.ok(), qPrintable(removed.message()));
    // The result counts the problems that went along, here printing_ and saving_, and leaves out
    // the application itself.
    QCOMPARE(*removed, 2);
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Applicatie WHERE ApplicatieID = ?"), {word_}), QStringLiteral("0"));
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Probleem")), QStringLiteral("1"));
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Probleem WHERE ProbleemID = ?"), {chart_}), QStringLiteral("1"));
    // Three pages go: one for each of the two problems and the application's own.
    QStringList expected{kb::ProblemPageName(printing_), kb::ProblemPageName(saving_), kb::ApplicationPageName(word_)};
    expected.sort();
    QCOMPARE(kb::RemovedPages(*db_), expected);

    // An application without problems goes alone.
    const Result<int> empty = kb::RemoveApplication(*db_, email_, kToday);
    QVERIFY(empty.ok());
    // Zero is a success here, which is why ok() is checked apart from the count.
    QCOMPARE(*empty, 0);
    QVERIFY(kb::RemovedPages(*db_).contains(kb::ApplicationPageName(email_)));
    // Word and émail are gone, so Excel is the one left.
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Applicatie")), QStringLiteral("1"));
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieNaam FROM Applicatie")), QStringLiteral("Excel"));
}

void TestKnowledgeEdits::renaming_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("stored");   // empty: refused
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("a new name") << QStringLiteral("Word 2024") << QStringLiteral("Word 2024") << QString();
    QTest::newRow("spaces around it are dropped") << QStringLiteral("  Writer ") << QStringLiteral("Writer") << QString();
    // Compared without regard to case, the new name equals the stored one; the check for a name in
    // use must therefore pass over the application being renamed.
    QTest::newRow("its own name in other letter case") << QStringLiteral("WORD") << QStringLiteral("WORD") << QString();
    QTest::newRow("an apostrophe and accents") << QStringLiteral("O'Reilly Éditeur") << QStringLiteral("O'Reilly Éditeur")
                                               << QString();
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("naam");
    // Spaces are dropped before the check for an empty name, so this ends as the row above does.
    QTest::newRow("only spaces") << QStringLiteral("   ") << QString() << QStringLiteral("naam");
    QTest::newRow("another's name") << QStringLiteral("Excel") << QString() << QStringLiteral("'Excel'");
    // Both the capitals and the space at the end have to be ignored to see the clash. The message
    // quotes the name as it is stored, not as it was typed.
    QTest::newRow("another's name in other letter case") << QStringLiteral("eXCEL ") << QString() << QStringLiteral("'Excel'");
    // Needs case folding beyond ASCII: É and é count as the same letter.
    QTest::newRow("another's name, accented capital") << QStringLiteral("ÉMAIL") << QString() << QStringLiteral("'émail'");
    // E followed by the combining accent U+0301 looks like É but is two characters, so the names
    // have to be brought to one Unicode form, as well as to one case, before they are compared.
    QTest::newRow("another's name, decomposed accent") << QStringLiteral("E\u0301mail") << QString()
                                                       << QStringLiteral("'émail'");
}

void TestKnowledgeEdits::renaming()
{
    QFETCH(QString, newName);
    QFETCH(QString, stored);
    QFETCH(QString, messagePart);
    const QStringList before = Snapshot();

    const Status status = kb::RenameApplication(*db_, word_, newName, kToday);
    if (stored.isEmpty()) {
        QVERIFY(!status.ok());
        QVERIFY2(status.message().contains(messagePart), qPrintable(status.message()));
        // A refusal also has to say that nothing was changed, and the snapshot then checks that
        // this is true.
        QVERIFY(status.message().contains(QStringLiteral("niets gewijzigd")));
        QCOMPARE(Snapshot(), before);
        return;
    }
    QVERIFY2(status.ok(), qPrintable(status.message()));
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieNaam FROM Applicatie WHERE ApplicatieID = ?"), {word_}), stored);
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {word_}), kTodayIso);
    // Every page naming the application is written again; the others are left alone.
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Probleem WHERE ApplicatieID = ? AND Datum = ?"), {word_, kTodayIso}),
             QStringLiteral("2"));
    QCOMPARE(Text(QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {chart_}), kOldIso);
    QCOMPARE(Text(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {excel_}), kOldIso);
    // Page names stay: nothing to delete.
    QCOMPARE(kb::RemovedPages(*db_), QStringList());
    // The new name leads to the old ID: the row was changed in place, so the problems still belong
    // to it.
    QCOMPARE(kb::FindApplication(*db_, stored)->id, word_);
}

void TestKnowledgeEdits::movingAProblem()
{
    const Status status = kb::MoveProblem(*db_, chart_, word_, kToday);
    QVERIFY2(status.ok(), qPrintable(status.message()));
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {chart_}).toInt(), word_);
    // Joins the three texts to check them in one go: "Grafiek", "e" and "s" give "Grafiekes", so
    // the move left them alone.
    QCOMPARE(Text(QStringLiteral("SELECT Probleem || Uitwerking || Oplossing FROM Probleem WHERE ProbleemID = ?"), {chart_}),
             QStringLiteral("Grafiekes"));
    QCOMPARE(Text(QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {chart_}), kTodayIso);
    QCOMPARE(Text(QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {printing_}), kOldIso);
    // Both ends of the move are stamped, Excel for losing the problem and Word for getting it;
    // émail is not.
    QCOMPARE(Text(QStringLiteral("SELECT count(*) FROM Applicatie WHERE ApplicatieDatum = ?"), {kTodayIso}), QStringLiteral("2"));
    // Excel is left without problems: its page lists what is gone.
    QCOMPARE(kb::RemovedPages(*db_), QStringList{kb::ApplicationPageName(excel_)});

    // Moving to where it is changes nothing.
    const QStringList before = Snapshot();
    // A day later than the first move on purpose: with kToday again, a needless new stamp would
    // write the same values and the snapshot could not show it.
    QVERIFY(kb::MoveProblem(*db_, chart_, word_, kToday.addDays(1)).ok());
    QCOMPARE(Snapshot(), before);
}

void TestKnowledgeEdits::movingIntoAnApplicationLeftEmptyKeepsItsPage()
{
    // Empties Excel, so that its page is recorded as removed.
    QVERIFY(kb::MoveProblem(*db_, chart_, word_, kToday).ok());
    QCOMPARE(kb::RemovedPages(*db_), QStringList{kb::ApplicationPageName(excel_)});
    // Excel has a problem again: the next run writes its page, so it must not be deleted.
    QVERIFY(kb::MoveProblem(*db_, printing_, excel_, kToday).ok());
    // The second move has to take Excel's page off the list again. Word still has two problems, so
    // no other page is added.
    QCOMPARE(kb::RemovedPages(*db_), QStringList());
}

void TestKnowledgeEdits::refusalsChangeNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("remove a problem that is not stored") << QStringLiteral("removeProblem") << QStringLiteral("999");
    QTest::newRow("remove an application that is not stored") << QStringLiteral("removeApplication")
                                                               << QStringLiteral("999");
    QTest::newRow("rename an application that is not stored") << QStringLiteral("rename") << QStringLiteral("999");
    QTest::newRow("move a problem that is not stored") << QStringLiteral("moveMissingProblem") << QStringLiteral("999");
    QTest::newRow("move to an application that is not stored") << QStringLiteral("moveToMissing") << QStringLiteral("999");
}

// 999 is an ID the small fixture never hands out. In each case it stands for the one row that is
// missing, while the other arguments are valid, so the refusal can only be about that number.
void TestKnowledgeEdits::refusalsChangeNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, messagePart);
    const QStringList before = Snapshot();
    QString message;
    if (action == QLatin1String("removeProblem"))
        message = kb::RemoveProblem(*db_, 999, kToday).message();
    else if (action == QLatin1String("removeApplication"))
        message = kb::RemoveApplication(*db_, 999, kToday).message();
    else if (action == QLatin1String("rename"))
        message = kb::RenameApplication(*db_, 999, QStringLiteral("Nieuw"), kToday).message();
    else if (action == QLatin1String("moveMissingProblem"))
        message = kb::MoveProblem(*db_, 999, word_, kToday).message();
    else
        message = kb::MoveProblem(*db_, chart_, 999, kToday).message();
    QVERIFY2(message.contains(messagePart), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("niets gewijzigd")), qPrintable(message));
    QCOMPARE(Snapshot(), before);
    // A transaction left open by a refusal would take later changes into it, so each refusal has
    // to end its own.
    QVERIFY(!db_->InTransaction());
}

void TestKnowledgeEdits::engineErrorHalfwayChangesNothing_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    // Each trigger fails a statement after others of the same action have already run.
    QTest::newRow("remove a problem: recording fails")
        << "BEFORE INSERT" << "Verwijderd" << "removeProblem";
    // The application's problems are deleted before its own row, so they have to come back when
    // that row cannot go.
    QTest::newRow("remove an application: its own row refuses to go")
        << "BEFORE DELETE" << "Applicatie" << "removeApplication";
    // The new name is already written when the dates fail, and must be undone with them.
    QTest::newRow("rename: the problems' dates refuse")
        << "BEFORE UPDATE" << "Probleem" << "rename";
    // The problem already belongs to the other application when the stamp fails.
    QTest::newRow("move: the stamp refuses") << "BEFORE UPDATE" << "Applicatie" << "move";
}

void TestKnowledgeEdits::engineErrorHalfwayChangesNothing()
{
    QFETCH(QString, when);
    QFETCH(QString, table);
    QFETCH(QString, action);
    // Made first, so the trigger has a table to sit on.
    QVERIFY(kb::RenameApplication(*db_, email_, QStringLiteral("émail"), kToday).ok());
    // The two engines write triggers differently: PostgreSQL needs a function for the trigger to
    // call, while SQLite takes the body in the trigger itself.
    const bool postgres = TestEngine() == dao::Engine::Postgres;
    // The table name is quoted for PostgreSQL, which turns unquoted names into small letters and
    // would not find "Verwijderd".
    const QStringList make = postgres
        ? QStringList{QStringLiteral("CREATE FUNCTION kapot() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "RAISE EXCEPTION 'schijf vol'; END $$"),
                      QStringLiteral("CREATE TRIGGER kapot %1 ON \"%2\" FOR EACH ROW EXECUTE FUNCTION kapot()").arg(when, table)}
        : QStringList{QStringLiteral("CREATE TRIGGER kapot %1 ON %2 BEGIN SELECT RAISE(ABORT, 'schijf vol'); END").arg(when, table)};
    for (const QString &statement : make) {
        QSqlQuery query(db_->Connection());
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    // Taken after the rename above, which already gave émail today's date; an earlier snapshot
    // would differ for that reason alone.
    const QStringList before = Snapshot();
    QString message;
    if (action == QLatin1String("removeProblem"))
        message = kb::RemoveProblem(*db_, chart_, kToday).message();
    else if (action == QLatin1String("removeApplication"))
        message = kb::RemoveApplication(*db_, word_, kToday).message();
    else if (action == QLatin1String("rename"))
        message = kb::RenameApplication(*db_, word_, QStringLiteral("Writer"), kToday).message();
    else
        message = kb::MoveProblem(*db_, chart_, word_, kToday).message();
    // The engine's own text has to reach the user beside the statement that nothing was changed,
    // so that the cause is not lost.
    QVERIFY2(message.contains(QStringLiteral("schijf vol")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("niets gewijzigd")), qPrintable(message));
    QCOMPARE(Snapshot(), before);
    QVERIFY(!db_->InTransaction());
    // The knowledge base still takes the next action.
    QSqlQuery drop(db_->Connection());
    // PostgreSQL wants the table when a trigger is dropped; in SQLite the trigger's name is
    // enough.
    QVERIFY(drop.exec(postgres ? QStringLiteral("DROP TRIGGER kapot ON \"%1\"").arg(table) : QStringLiteral("DROP TRIGGER kapot")));
    // With the trigger gone a removal succeeds on the same connection, so the failure left nothing
    // behind that blocks it.
    QVERIFY(kb::RemoveProblem(*db_, chart_, kToday).ok());
}

void TestKnowledgeEdits::findApplicationByListedName()
{
    const auto word = kb::FindApplication(*db_, QStringLiteral("Word"));
    QVERIFY(word);
    QCOMPARE(word->id, word_);
    QCOMPARE(word->name, QStringLiteral("Word"));
    QCOMPARE(word->problemCount, 2);
    QCOMPARE(kb::FindApplication(*db_, QStringLiteral("émail"))->problemCount, 0);
    // Letter case is ignored in the search, but the name comes back as it is stored.
    QCOMPARE(kb::FindApplication(*db_, QStringLiteral("word"))->name, QStringLiteral("Word"));
    // Only a whole name counts; the beginning of one finds nothing.
    QVERIFY(!kb::FindApplication(*db_, QStringLiteral("Wor")));
    // The file's index folds ASCII letters only, so another program can store two names
    // that differ beyond them; each is found as listed. A server refuses the second.
    if (TestEngine() != dao::Engine::Sqlite)
        return;
    // The two names now differ only in case. A search that ignored case from the start could
    // return either row, so an exact match has to go first.
    const int upper = AddApplication(*db_, QStringLiteral("ÉMAIL"));
    QCOMPARE(kb::FindApplication(*db_, QStringLiteral("ÉMAIL"))->id, upper);
    QCOMPARE(kb::FindApplication(*db_, QStringLiteral("émail"))->id, email_);
}

void TestKnowledgeEdits::onlyPageNamesOfTheSiteAreRemovable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removable");
    QTest::newRow("problem page") << QStringLiteral("qen12.html") << true;
    QTest::newRow("application page") << QStringLiteral("appl32767.html") << true;
    QTest::newRow("index") << QStringLiteral("index.html") << false;
    // Nothing may stand before the page name, or a file outside the site's folder could be
    // deleted.
    QTest::newRow("a path") << QStringLiteral("../qen1.html") << false;
    QTest::newRow("a deeper path") << QStringLiteral("qen1.html/../../x") << false;
    // Numbers in page names have no leading zero, so this is not a second way to write qen1.html.
    QTest::newRow("leading zero") << QStringLiteral("qen01.html") << false;
    QTest::newRow("no number") << QStringLiteral("qen.html") << false;
    // In a protocol that sends one command per line, such as FTP with its DELE, the line break
    // would start a second command.
    QTest::newRow("line break") << QStringLiteral("qen1.html\r\nDELE x") << false;
    // A regular expression that ends in $ would accept this, since $ also matches just before a
    // final line break; the pattern has to be tied to the very end.
    QTest::newRow("trailing line break") << QStringLiteral("qen1.html\n") << false;
    QTest::newRow("other case") << QStringLiteral("QEN1.HTML") << false;
    // Images are removable as well, but only directly in afb/ and with an extension the site uses,
    // as the rows below show.
    QTest::newRow("image") << QStringLiteral("afb/7.png") << true;
    QTest::newRow("jpeg image") << QStringLiteral("afb/12.jpg") << true;
    QTest::newRow("image of another kind") << QStringLiteral("afb/7.bmp") << false;
    QTest::newRow("image out of its folder") << QStringLiteral("afb/../7.png") << false;
    QTest::newRow("image without folder") << QStringLiteral("7.png") << false;
}

void TestKnowledgeEdits::onlyPageNamesOfTheSiteAreRemovable()
{
    QFETCH(QString, name);
    QFETCH(bool, removable);
    // The answer depends on the text of the name alone; whether such a page exists or was recorded
    // plays no part.
    QCOMPARE(kb::IsRemovablePageName(name), removable);
}

QTEST_GUILESS_MAIN(TestKnowledgeEdits)
#include "tst_knowledgeedits.moc"
