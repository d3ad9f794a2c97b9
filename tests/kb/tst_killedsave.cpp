// A copy of the program killed (SIGKILL) while it saves one problem over and over: the
// texts and the history agree afterwards, whenever the kill came. Every stored save left
// exactly one version, holding the texts of the save before it.
#include "kb/History.h"
#include "kb/ProblemStore.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QProcess>
#include <QtTest>

using namespace KbFixture;

class TestKilledSave : public QObject {
    Q_OBJECT
private slots:
    void historyAndTextsAgreeAfterAKill_data();
    void historyAndTextsAgreeAfterAKill();
};

void TestKilledSave::historyAndTextsAgreeAfterAKill_data()
{
    QTest::addColumn<int>("savesBeforeKill");
    QTest::newRow("early") << 3;
    QTest::newRow("later") << 25;
}

void TestKilledSave::historyAndTextsAgreeAfterAKill()
{
    QFETCH(int, savesBeforeKill);
    TempProgramDir dir;
    int problem = 0;
    {
        auto db = dir.Open();
        problem = AddProblem(*db, AddApplication(*db, QStringLiteral("Word")), QStringLiteral("Afdrukken"),
                             QStringLiteral("e"), QStringLiteral("begin"));
    }
    QProcess changer;
    changer.start(QStringLiteral(KB_CHANGER), {dir.Where(), QString::number(problem)});
    QVERIFY(changer.waitForStarted());
    int lines = 0;
    while (lines < savesBeforeKill) {
        QVERIFY2(changer.waitForReadyRead(30000), qPrintable(QString::fromUtf8(changer.readAllStandardError())));
        lines += int(changer.readAllStandardOutput().count('\n'));
    }
    changer.kill();
    QVERIFY(changer.waitForFinished(30000));

    auto db = dir.Open();
    const QString solution = kb::ReadProblem(*db, problem)->solution;
    QVERIFY(solution.startsWith(QLatin1Char('v')));
    const int last = solution.section(QLatin1Char(' '), 0, 0).mid(1).toInt();
    QVERIFY(last >= savesBeforeKill - 1);
    const QVector<kb::Version> versions = kb::VersionsOf(*db, problem);
    QCOMPARE(versions.size(), last + 1);
    for (int i = 0; i < versions.size(); ++i) {
        // Newest first: the state before save last - i.
        const int before = last - i - 1;
        const QString expected = before < 0 ? QStringLiteral("begin") : QStringLiteral("v%1 ").arg(before);
        QVERIFY2(versions[i].solution.startsWith(expected), qPrintable(versions[i].solution.left(12)));
        QCOMPARE(versions[i].action, QStringLiteral("bewaard"));
        QVERIFY(!versions[i].by.isEmpty());
    }
    // No mark of the killed save is left to name another writer's change.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM VersieBezig")).toInt(), 0);
}

QTEST_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
