// One generation run at a time for everyone sharing a knowledge base: a run started while
// another copy's run holds the lock does nothing and says why; once that run is over, the
// next run goes ahead. On the file and on a server.
#include "kb/RunLock.h"
#include "tests/site/SiteFixture.h"

#include <QDir>
#include <QtTest>

class TestRunLock : public QObject {
    Q_OBJECT
private slots:
    void secondHolderIsRefusedUntilTheFirstLetsGo();
    void runWhileAnotherRunsDoesNothing();
    void userMayReleaseALockLeftBehind();
};

void TestRunLock::secondHolderIsRefusedUntilTheFirstLetsGo()
{
    TempProgramDir dir;
    auto mine = dir.Open();
    auto theirs = dir.Open();
    {
        auto first = kb::RunLock::Take(*mine);
        QVERIFY2(first.ok(), qPrintable(first.message()));
        const auto second = kb::RunLock::Take(*theirs);
        QVERIFY(!second.ok());
        QVERIFY2(second.message().startsWith(kb::kRunInProgress), qPrintable(second.message()));
        // The lock says whose run it is.
        QVERIFY2(second.message().contains(kb::RunLockFile::ThisHost()), qPrintable(second.message()));
    }
    QVERIFY(kb::RunLock::Take(*theirs).ok());
}

void TestRunLock::runWhileAnotherRunsDoesNothing()
{
    SiteFixture f;
    f.AddSettings();
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    const QVariant cutOff = f.Setting(QStringLiteral("Verwerking"));
    auto elsewhere = f.dir.Open();
    {
        auto running = kb::RunLock::Take(*elsewhere);
        QVERIFY(running.ok());
        QVERIFY(!f.Run());
        QCOMPARE(f.feedback.warnings.size(), 1);
        QVERIFY2(f.feedback.warnings[0].contains(kb::kRunInProgress), qPrintable(f.feedback.warnings[0]));
        QVERIFY(f.feedback.statuses.isEmpty());
        QVERIFY(QDir(f.HtmlDir()).entryList(QDir::Files).isEmpty());
        QCOMPARE(f.Setting(QStringLiteral("Verwerking")), cutOff);
    }
    f.feedback.warnings.clear();
    QVERIFY(f.Run());
    QVERIFY(f.feedback.warnings.isEmpty());
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("index.html"))));
}

// A lock from a computer that went down: the window asks, and on Ja the run goes ahead.
// A server's lock ends with its connection, so nobody is asked there.
void TestRunLock::userMayReleaseALockLeftBehind()
{
    SiteFixture f;
    f.AddSettings();
    auto elsewhere = f.dir.Open();
    auto running = kb::RunLock::Take(*elsewhere);
    QVERIFY(running.ok());
    QVERIFY(!f.Run());
    const bool onFile = elsewhere->EngineKind() == dao::Engine::Sqlite;
    QCOMPARE(f.feedback.questions.size(), onFile ? 1 : 0);
    if (!onFile)
        return;
    QVERIFY(f.feedback.questions[0].contains(kb::kReleaseQuestion));
    f.feedback.warnings.clear();
    f.feedback.answerYes = true;
    QVERIFY(f.Run());
    QVERIFY(f.feedback.warnings.isEmpty());
}

QTEST_GUILESS_MAIN(TestRunLock)
#include "tst_runlock.moc"
