// A team's server restarted or stopped while the program works: saves, the overview and the
// search go on once it is back, without opening the knowledge base again; while it stays
// away each says so in Dutch and keeps what the user typed; a run that loses its server
// stops and leaves Verwerking as it was. The server's own words reach the log alone, and
// Qt's driver says nothing on standard error.
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"
#include "kb/Statements.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ServerMessages.h"
#include "site/GenerateWebSite.h"
#include "tests/site/SiteFixture.h"
#include "tests/support/PostgresServer.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

kb::ProblemTexts Texts(const QString &title)
{
    return {QStringLiteral("Excel"), title, QStringLiteral("Uitwerking van ") + title, QStringLiteral("Oplossing")};
}

int OverviewRows(dao::Database &db)
{
    int rows = 0;
    for (auto set = db.OpenRecordset(kb::kSqlOverview); !set->Eof(); set->MoveNext())
        ++rows;
    return rows;
}

// Stops the server when the run reports its first phase: the run started with it up.
class StoppingFeedback : public RecordingFeedback {
public:
    void ShowStatus(const QString &text) override
    {
        RecordingFeedback::ShowStatus(text);
        if (!stopped)
            stopped = PostgresServer::Shared().Stop();
    }
    bool stopped = false;
};

}  // namespace

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveOverviewAndSearchGoOnAfterARestart();
    void serverThatStaysAwayIsSaidInDutch();
    void runThatLosesItsServerStops();

private:
    QStringList log_;
};

void TestServerRestart::initTestCase()
{
    qputenv("HELPQEN_TEST_ENGINE", "postgres");
    QVERIFY2(PostgresServer::Shared().IsRunning(), qPrintable(PostgresServer::Shared().Error()));
    dao::SetServerLog([this](const QString &text) { log_ << text; });
}

void TestServerRestart::init()
{
    log_.clear();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPSQL|Unable to free|not open")));
}

void TestServerRestart::cleanup()
{
    if (!PostgresServer::Shared().IsRunning())
        QVERIFY2(PostgresServer::Shared().Restart(), qPrintable(PostgresServer::Shared().Error()));
}

void TestServerRestart::saveOverviewAndSearchGoOnAfterARestart()
{
    SiteFixture f;
    QVERIFY(kb::SaveProblem(*f.db, Texts(QStringLiteral("Voor")), QString()).stored);
    QVERIFY(PostgresServer::Shared().Restart());
    const kb::SaveOutcome after = kb::SaveProblem(*f.db, Texts(QStringLiteral("Na")), QString());
    QVERIFY2(after.stored, qPrintable(after.message));
    QVERIFY(PostgresServer::Shared().Restart());
    QCOMPARE(OverviewRows(*f.db), 2);
    QVERIFY(PostgresServer::Shared().Restart());
    const QVector<kb::SearchHit> hits = kb::SearchProblems(*f.db, QStringLiteral("Na"));
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].title, QStringLiteral("Na"));
    QVERIFY(log_.join(QLatin1Char('\n')).contains(QStringLiteral("opnieuw geopend")));
}

void TestServerRestart::serverThatStaysAwayIsSaidInDutch()
{
    SiteFixture f;
    QVERIFY(kb::SaveProblem(*f.db, Texts(QStringLiteral("Eerste")), QString()).stored);
    QVERIFY(PostgresServer::Shared().Stop());
    // Twice: the second save, a moment on, says the same as the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const kb::SaveOutcome save = kb::SaveProblem(*f.db, Texts(QStringLiteral("Tweede")), QString());
        QVERIFY(!save.stored);
        QVERIFY2(save.message.contains(QStringLiteral("is niet bereikbaar; uw tekst staat nog in het venster")),
                 qPrintable(save.message));
        QVERIFY2(!save.message.contains(QStringLiteral("FATAL")), qPrintable(save.message));
    }
    for (const auto &read : {std::function<void()>([&] { OverviewRows(*f.db); }),
                             std::function<void()>([&] { kb::SearchProblems(*f.db, QStringLiteral("Eerste")); })}) {
        try {
            read();
            QFAIL("read without a server");
        } catch (const dao::DaoError &error) {
            QVERIFY(error.Unreachable());
            QVERIFY2(error.Message().contains(QStringLiteral("niet bereikbaar")), qPrintable(error.Message()));
            QVERIFY2(!error.Message().endsWith(QStringLiteral("():")), qPrintable(error.Message()));
        }
    }
    QVERIFY(PostgresServer::Shared().Restart());
    const kb::SaveOutcome back = kb::SaveProblem(*f.db, Texts(QStringLiteral("Tweede")), QString());
    QVERIFY2(back.stored, qPrintable(back.message));
    QCOMPARE(OverviewRows(*f.db), 2);
}

void TestServerRestart::runThatLosesItsServerStops()
{
    SiteFixture f;
    f.AddSettings();
    f.AddProblem(f.AddApplication(QStringLiteral("Word")), QStringLiteral("Marge"), QString(), QString());
    const QVariant cutOff = f.Setting(QStringLiteral("Verwerking"));
    StoppingFeedback feedback;
    QVERIFY(!GenerateWebSite(*f.db, f.runValues, feedback, nullptr));
    QVERIFY(feedback.stopped);
    QCOMPARE(feedback.warnings.size(), 1);
    QVERIFY2(feedback.warnings[0].contains(QStringLiteral("databaseserver")), qPrintable(feedback.warnings[0]));
    QVERIFY2(feedback.warnings[0].contains(QStringLiteral("Verwerking is niet gewijzigd")), qPrintable(feedback.warnings[0]));
    QVERIFY(PostgresServer::Shared().Restart());
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")), cutOff);
    // The next run, on a new connection, goes ahead.
    QVERIFY(f.Run());
}

QTEST_GUILESS_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
