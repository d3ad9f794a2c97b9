// The run lock beside a knowledge base file: a taker killed at any moment of taking it, or
// while holding it, leaves nothing that stops the next run; a live holder is named; a lock
// from another computer counts until it is older than any run, or the user releases it.
#include "kb/RunLockFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using kb::RunLockFile;
using Step = RunLockFile::Step;

// QtTest runs every slot on one instance, so all tests and data rows share dir_ and must end with
// the lock file gone. A held lock goes with its result; a foreign one that still counts has to be
// removed by hand.
class TestRunLockFile : public QObject {
    Q_OBJECT
private slots:
    void killedTakerLeavesNothingThatStops_data();
    void killedTakerLeavesNothingThatStops();
    void liveHolderIsNamedUntilItLetsGo();
    void foreignLockCountsUntilOlderThanAnyRun_data();
    void foreignLockCountsUntilOlderThanAnyRun();
    void releaseEndsAForeignLock();

private:
    QString LockPath() const { return dir_.filePath(QStringLiteral("dezizor.mdb.html-run.lock")); }
    void WriteForeignLock(qint64 ageSeconds) const;
    QTemporaryDir dir_;
};

void TestRunLockFile::killedTakerLeavesNothingThatStops_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("before anything") << int(Step::Begin);
    QTest::newRow("temporary file made, empty") << int(Step::TempOpened);
    QTest::newRow("temporary file locked, empty") << int(Step::TempLocked);
    QTest::newRow("temporary file filled") << int(Step::TempWritten);
    QTest::newRow("lock linked into place") << int(Step::Linked);
    QTest::newRow("lock held") << int(Step::Held);
}

// The taker is a child that stops itself at the step; it is then killed as kill -9 would.
void TestRunLockFile::killedTakerLeavesNothingThatStops()
{
    QFETCH(int, step);
    const QString lock = LockPath();
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child ends with _exit, so it never returns into the test loop or runs the exit handlers
    // it copied from the parent. Code 3 means the lock was not obtained.
    if (child == 0) {
        const auto taken = RunLockFile::Take(lock, [step](Step s) {
            if (int(s) == step)
                ::raise(SIGSTOP);
        });
        ::_exit(taken.ok() && taken->held ? 0 : 3);
    }
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child too; without it the parent would wait
    // forever on a child that sits in SIGSTOP.
    QCOMPARE(::waitpid(child, &status, WUNTRACED), child);
    QVERIFY2(WIFSTOPPED(status), "the taker ended before its step");
    ::kill(child, SIGKILL);
    // A killed child stays a zombie with a pid that still exists until it is waited for, so the
    // next taker may only start after this.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));

    const auto next = RunLockFile::Take(lock);
    QVERIFY2(next.ok(), qPrintable(next.message()));
    QVERIFY(next->held);
    // The lock is whole while it is held, and nothing of the killed taker stays.
    QFile file(lock);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // At the later steps the child's own lock file was already in place, so the pid tells a new
    // lock from the one left behind.
    QCOMPARE(RunLockFile::Parse(file.readAll()).pid, qint64(::getpid()));
    // Hidden files are listed as well, so a leftover temporary file shows even if its name starts
    // with a dot.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(lock).fileName()});
}

void TestRunLockFile::liveHolderIsNamedUntilItLetsGo()
{
    auto first = RunLockFile::Take(LockPath());
    QVERIFY(first.ok() && first->held);
    {
        const auto second = RunLockFile::Take(LockPath());
        // A busy lock is no error: the result is ok, held is empty and busy names the holder. That
        // holds within one process too, as here.
        QVERIFY(second.ok());
        QVERIFY(!second->held);
        QVERIFY(second->busy);
        QCOMPARE(second->busy->host, RunLockFile::ThisHost());
        QCOMPARE(second->busy->pid, qint64(::getpid()));
        QVERIFY(!second->busy->user.isEmpty());
        QVERIFY(qAbs(second->busy->since.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    }
    // Dropping held lets the lock go and deletes its file, though first itself lives on.
    first->held.reset();
    QVERIFY(!QFile::exists(LockPath()));
    const auto third = RunLockFile::Take(LockPath());
    QVERIFY(third.ok() && third->held);
}

void TestRunLockFile::WriteForeignLock(qint64 ageSeconds) const
{
    const kb::RunLockHolder holder{QStringLiteral("balie-7"), QStringLiteral("marieke"), 4242,
                                   QDateTime::currentDateTimeUtc().addSecs(-ageSeconds)};
    QFile file(LockPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(RunLockFile::Contents(holder));
}

void TestRunLockFile::foreignLockCountsUntilOlderThanAnyRun_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("counts");
    QTest::newRow("a minute old") << qint64(60) << true;
    // The margin of 600 seconds on both sides keeps the time the test itself takes from carrying a
    // row across the limit.
    QTest::newRow("nearly as old as the limit") << RunLockFile::kForeignStaleSeconds - 600 << true;
    QTest::newRow("older than any run") << RunLockFile::kForeignStaleSeconds + 600 << false;
}

void TestRunLockFile::foreignLockCountsUntilOlderThanAnyRun()
{
    QFETCH(qint64, age);
    QFETCH(bool, counts);
    WriteForeignLock(age);
    const auto taken = RunLockFile::Take(LockPath());
    QVERIFY(taken.ok());
    QCOMPARE(!taken->held, counts);
    if (counts) {
        QCOMPARE(taken->busy->host, QStringLiteral("balie-7"));
        QCOMPARE(taken->busy->user, QStringLiteral("marieke"));
        QVERIFY(QFile::remove(LockPath()));
    }
}

void TestRunLockFile::releaseEndsAForeignLock()
{
    WriteForeignLock(60);
    // The refusal comes first, to show that the later success is the work of Release and not of a
    // lock that never counted.
    QVERIFY(!RunLockFile::Take(LockPath())->held);
    QVERIFY(RunLockFile::Release(LockPath()).ok());
    const auto taken = RunLockFile::Take(LockPath());
    QVERIFY(taken.ok() && taken->held);
}

QTEST_GUILESS_MAIN(TestRunLockFile)
#include "tst_runlockfile.moc"
