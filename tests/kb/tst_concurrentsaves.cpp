// Several copies of the program saving at the same moment on one knowledge base: every
// save is stored once, every problem gets an id of its own, no copy sees a failure.
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QDateTime>
#include <QProcess>
#include <QtTest>

// Starts several kb_saver processes on one knowledge base, lets them all begin at an agreed
// moment, and counts the rows once every one has ended. The savers report failures by exit code,
// the counts show lost or doubled rows.
class TestConcurrentSaves : public QObject {
    Q_OBJECT
private slots:
    void everySaveStoredOnce_data();
    void everySaveStoredOnce();
};

void TestConcurrentSaves::everySaveStoredOnce_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("saves");
    QTest::newRow("four copies, fifteen saves each") << 4 << 15;
    QTest::newRow("eight copies, twenty saves each") << 8 << 20;
}

void TestConcurrentSaves::everySaveStoredOnce()
{
    QFETCH(int, copies);
    QFETCH(int, saves);
    TempProgramDir dir;
    const QString saver = QCoreApplication::applicationDirPath() + QStringLiteral("/kb_saver");
    // Set 1.5 seconds ahead so that the copies can start and open the knowledge base first; each
    // sleeps until this moment, which makes the saves collide.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < copies; ++c) {
        auto process = std::make_unique<QProcess>();
        // The tag k0, k1 and so on makes titles such as "k0-3" unique over all copies.
        process->start(saver, {dir.Where(), QString::number(saves), QStringLiteral("k%1").arg(c), QString::number(start)});
        QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
        processes.push_back(std::move(process));
    }
    for (auto &process : processes) {
        QVERIFY(process->waitForFinished(60000));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
    }

    auto db = dir.Open();
    using KbFixture::Scalar;
    // For four copies of fifteen this is 60: fewer means a lost save, more a doubled one.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Probleem")).toInt(), copies * saves);
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(DISTINCT Probleem) FROM Probleem")).toInt(), copies * saves);
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(DISTINCT ProbleemID) FROM Probleem")).toInt(), copies * saves);
    // With 60 distinct ids counted from 1, a highest id of 60 means no number was skipped.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT max(ProbleemID) FROM Probleem")).toInt(), copies * saves);
    // One shared application, one of each copy's own, and every problem with its application.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Applicatie")).toInt(), copies + 1);
    // The inner join drops a problem whose application doesn't exist, so the full count proves
    // each has one.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Probleem INNER JOIN Applicatie ON "
                                        "Applicatie.ApplicatieID = Probleem.ApplicatieID")).toInt(),
             copies * saves);
}

QTEST_GUILESS_MAIN(TestConcurrentSaves)
#include "tst_concurrentsaves.moc"
