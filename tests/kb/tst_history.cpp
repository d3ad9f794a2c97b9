// The history of the problems against a real knowledge base (a file, or the team database
// for the _postgres copy): what each change keeps, what outside writers leave, and bringing
// back a version, a removed problem and a removed application.
#include "kb/History.h"
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "kb/RemovalRecord.h"
#include "kb/SearchIndex.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace KbFixture;

namespace {
// Makes changes through the kb functions or behind their back, then reads the versions of the
// problem and compares them, newest first, as short lines of text. A version holds the state
// before a change, with the kind of change and who made it, so each expected line shows the old
// texts beside the new action. init() gives every test one problem, "Afdrukken" under "Word" with
// solution "s1", and most expectations start from that. This fixed date is passed to each change
// so that the stored date is predictable.
const QDate kToday(2024, 5, 17);

// What a version says, times left out: "action|by|title|solution".
QStringList Described(const QVector<kb::Version> &versions)
{
    QStringList lines;
    // The name depends on who runs the test, so it is reduced to "door" when there is one and "-"
    // when there is none. A rename made while the problem stood under Excel reads
    // "hernoemd|door|Printen|Excel|s2".
    for (const kb::Version &v : versions)
        lines << QStringList{v.action, v.by.isEmpty() ? QStringLiteral("-") : QStringLiteral("door"), v.title,
                             v.applicationName, v.solution}
                     .join(QLatin1Char('|'));
    return lines;
}
}  // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyChangeOfTheProgramKeepsTheStateBefore();
    void outsideWritesAreKeptWithoutAName();
    void markOfOneChangeIsNotSeenByAnother();
    void restoringAVersionIsAChangeOfItsOwn();
    void removedProblemComesBackUnderItsId();
    void removedApplicationComesBackWithEveryProblem();

private:
    // Changes the knowledge base without BeginChange() and EndChange(), as a foreign program
    // would. It may replace db_, so no reference to the old database may be kept across a call.
    void Outside(const QString &statement);
    // An id of 0 is passed on as an empty text and makes a new problem. The elaboration is "e"
    // here and in init(), so a save differs only in the texts the test passes.
    kb::SaveOutcome Save(const QString &application, const QString &title, const QString &solution, int id,
                         bool rename = false)
    {
        return kb::SaveProblem(*db_, kb::SaveRequest{{application, title, QStringLiteral("e"), solution},
                                                     id ? QString::number(id) : QString(), nullptr, rename},
                               kToday);
    }

    // Declared before db_, so that the connection is destroyed before the directory.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    int word_ = 0, excel_ = 0, printing_ = 0;
};

void TestHistory::init()
{
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
    word_ = AddApplication(*db_, QStringLiteral("Word"));
    excel_ = AddApplication(*db_, QStringLiteral("Excel"));
    printing_ = AddProblem(*db_, word_, QStringLiteral("Afdrukken"), QStringLiteral("e"), QStringLiteral("s1"));
}

void TestHistory::cleanup()
{
    // Closes the connection before its directory is removed.
    db_.reset();
    dir_.reset();
}

void TestHistory::Outside(const QString &statement)
{
    if (TestEngine() == dao::Engine::Sqlite) {
        // The sqlite3 shell, as another program writes the file.
        const QString file = dir_->KnowledgeBasePath();
        // Our own connection is closed while the shell writes and opened again afterwards, so the
        // test then reads the file afresh.
        db_.reset();
        QProcess shell;
        // With -bail the shell stops at the first error and exits with a non-zero code, which the
        // check below relies on.
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file, statement});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
        db_ = dir_->Open();
        return;
    }
    // Other engines are written to over the same connection, but with a bare query that sets no
    // mark of who is changing what.
    QSqlQuery query(db_->Connection());
    QVERIFY2(query.exec(db_->Translate(statement)), qPrintable(query.lastError().text()));
}

void TestHistory::everyChangeOfTheProgramKeepsTheStateBefore()
{
    QVERIFY(Save(QStringLiteral("Word"), QStringLiteral("Afdrukken"), QStringLiteral("s2"), printing_).stored);
    // The same texts again keep nothing, though the date is written.
    QVERIFY(Save(QStringLiteral("Word"), QStringLiteral("Afdrukken"), QStringLiteral("s2"), printing_).stored);
    // The last argument allows the new title to rename the shown problem.
    QVERIFY(Save(QStringLiteral("Word"), QStringLiteral("Printen"), QStringLiteral("s2"), printing_, true).stored);
    QVERIFY(kb::MoveProblem(*db_, printing_, excel_, kToday));
    // Renaming the application also leaves a version with its problem, because the version holds
    // the application's name.
    QVERIFY(kb::RenameApplication(*db_, excel_, QStringLiteral("Rekenblad"), kToday));
    QVERIFY(kb::RemoveProblem(*db_, printing_, kToday));

    const QVector<kb::Version> versions = kb::VersionsOf(*db_, printing_);
    // Six calls, five lines, since the repeated save kept nothing. Read from the bottom: the first
    // save kept "s1", the rename kept "Afdrukken", the move kept "Word", the application's rename
    // kept "Excel", and the removal kept the last state.
    QCOMPARE(Described(versions), (QStringList{
                                      "verwijderd|door|Printen|Rekenblad|s2",
                                      "hernoemd|door|Printen|Excel|s2",
                                      "verplaatst|door|Printen|Word|s2",
                                      "hernoemd|door|Afdrukken|Word|s2",
                                      "bewaard|door|Afdrukken|Word|s1",
                                  }));
    for (const kb::Version &v : versions) {
        QCOMPARE(v.by, kb::ChangedBy(*db_));
        QVERIFY2(QDateTime::fromString(v.time, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), qPrintable(v.time));
    }
    // Newest first also means the highest id first.
    QVERIFY(versions[0].id > versions[1].id);
    // A new problem has no earlier state.
    const kb::SaveOutcome added = Save(QStringLiteral("Word"), QStringLiteral("Nieuw"), QStringLiteral("x"), 0);
    QVERIFY(added.stored);
    QVERIFY(kb::VersionsOf(*db_, added.problemId).isEmpty());
}

void TestHistory::outsideWritesAreKeptWithoutAName()
{
    Outside(QStringLiteral("UPDATE Probleem SET Oplossing = 'buiten' WHERE ProbleemID = %1").arg(printing_));
    // Changes only the date, so it keeps no version: three outside writes give two lines below.
    Outside(QStringLiteral("UPDATE Probleem SET Datum = '2024-01-01' WHERE ProbleemID = %1").arg(printing_));
    Outside(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = %1").arg(printing_));
    QCOMPARE(Described(kb::VersionsOf(*db_, printing_)),
             (QStringList{"verwijderd|-|Afdrukken|Word|buiten", "bewaard|-|Afdrukken|Word|s1"}));
    // The program's next change carries its name again.
    const int other = AddProblem(*db_, word_, QStringLiteral("Ander"), QStringLiteral("e"), QStringLiteral("a"));
    QVERIFY(Save(QStringLiteral("Word"), QStringLiteral("Ander"), QStringLiteral("b"), other).stored);
    QCOMPARE(Described(kb::VersionsOf(*db_, other)), QStringList{"bewaard|door|Ander|Word|a"});
}

void TestHistory::markOfOneChangeIsNotSeenByAnother()
{
    if (TestEngine() == dao::Engine::Sqlite)
        QSKIP("the file has one writer at a time: no other write can run inside a change");
    // One editor's change is under way; another's write meanwhile keeps its own version.
    auto other = dir_->Open();
    // The mark is set inside an open transaction, and the other connection writes before that
    // transaction ends.
    db_->BeginTrans();
    kb::BeginChange(*db_, kb::kMoved);
    // Had the mark leaked, this version would carry the action of a move and a name.
    other->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'ander' WHERE ProbleemID = ?"), {printing_});
    kb::EndChange(*db_);
    // The first change wrote nothing to the problem and is undone, so the only version left is the
    // one from the other connection.
    db_->Rollback();
    QCOMPARE(Described(kb::VersionsOf(*db_, printing_)), QStringList{"bewaard|-|Afdrukken|Word|s1"});
}

void TestHistory::restoringAVersionIsAChangeOfItsOwn()
{
    QVERIFY(Save(QStringLiteral("Word"), QStringLiteral("Afdrukken"), QStringLiteral("s2"), printing_).stored);
    // One save has been made, so the first version is the only one and holds "s1".
    const qint64 first = kb::VersionsOf(*db_, printing_).first().id;
    const Result<int> restored = kb::RestoreVersion(*db_, first, kToday);
    // QVERIFY2 may work out its description on success too, so the message is asked for only when
    // there is a failure.
    QVERIFY2(restored, qPrintable(restored ? QString() : restored.message()));
    QCOMPARE(*restored, printing_);
    QCOMPARE(kb::ReadProblem(*db_, printing_)->solution, QStringLiteral("s1"));
    // The restore first keeps the state it replaces, "s2", so it can itself be undone. The older
    // version stays in place.
    QCOMPARE(Described(kb::VersionsOf(*db_, printing_)),
             (QStringList{"teruggezet|door|Afdrukken|Word|s2", "bewaard|door|Afdrukken|Word|s1"}));
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {printing_}).toString(),
             kToday.toString(Qt::ISODate));
    // No version has this id: the result is a failure.
    QVERIFY(!kb::RestoreVersion(*db_, 9999, kToday));
}

void TestHistory::removedProblemComesBackUnderItsId()
{
    QVERIFY(kb::RemoveProblem(*db_, printing_, kToday));
    QVector<kb::RemovedItem> removed = kb::RemovedItems(*db_);
    QCOMPARE(removed.size(), 1);
    QVERIFY(!removed[0].application);
    QCOMPARE(removed[0].problemId, printing_);
    QCOMPARE(removed[0].title, QStringLiteral("Afdrukken"));
    // The newest version of a removed problem is the state it had when it was removed, so
    // restoring that one brings it back.
    QVERIFY(kb::RestoreVersion(*db_, kb::VersionsOf(*db_, printing_).first().id, kToday));
    QCOMPARE(kb::ReadProblem(*db_, printing_)->applicationName, QStringLiteral("Word"));
    // Found by the search at once.
    const QVector<kb::SearchHit> hits = kb::SearchProblems(*db_, QStringLiteral("afdrukken"), 10);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].id, printing_);
    QVERIFY(kb::RemovedItems(*db_).isEmpty());
    // The removal was recorded under the problem's page name; the restore has to take that record
    // away again.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT count(*) FROM Verwijderd WHERE Pagina = ?"),
                    {kb::ProblemPageName(printing_)})
                 .toInt(),
             0);
    // The restore is one version of its own.
    QCOMPARE(kb::VersionsOf(*db_, printing_).first().action, QStringLiteral("teruggezet"));
    // One version from the removal and one from the restore.
    QCOMPARE(kb::VersionsOf(*db_, printing_).size(), 2);
}

void TestHistory::removedApplicationComesBackWithEveryProblem()
{
    const int big = AddApplication(*db_, QStringLiteral("Groot"));
    QList<int> ids;
    // Every problem gets texts with its own number, so that a mix-up between problems on the way
    // back would show.
    for (int i = 0; i < 50; ++i)
        ids << AddProblem(*db_, big, QStringLiteral("Probleem %1").arg(i), QStringLiteral("e%1").arg(i),
                          QStringLiteral("s%1").arg(i));
    const Result<int> removed = kb::RemoveApplication(*db_, big, kToday);
    QVERIFY(removed);
    // The result counts the problems that went along, not the application itself.
    QCOMPARE(*removed, 50);
    const QVector<kb::RemovedItem> items = kb::RemovedItems(*db_);
    // The application is listed as one item with a count, not as fifty removed problems.
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0].application);
    QCOMPARE(items[0].applicationName, QStringLiteral("Groot"));
    QCOMPARE(items[0].problemCount, 50);

    const Result<int> back = kb::RestoreApplication(*db_, big, kToday);
    QVERIFY2(back, qPrintable(back ? QString() : back.message()));
    QCOMPARE(*back, 50);
    for (int i = 0; i < 50; ++i) {
        // Looked up by the old ids, so each problem has to return under its own number.
        const std::optional<kb::ShownProblem> problem = kb::ReadProblem(*db_, ids[i]);
        QVERIFY(problem);
        QCOMPARE(problem->applicationName, QStringLiteral("Groot"));
        QCOMPARE(problem->solution, QStringLiteral("s%1").arg(i));
    }
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT ApplicatieID FROM Applicatie WHERE ApplicatieNaam = 'Groot'")).toInt(),
             big);
    // Nothing of it waits to be deleted from the site any more.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT count(*) FROM Verwijderd")).toInt(), 0);
    QVERIFY(kb::RemovedItems(*db_).isEmpty());
    // A second restore finds nothing removed and fails, rather than adding the problems again.
    QVERIFY(!kb::RestoreApplication(*db_, big, kToday));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
