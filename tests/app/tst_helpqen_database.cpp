// The real helpqen program choosing its database: the file beside it, a PostgreSQL
// database named by --database or by helpqen.conf, and the ways a server can fail it.
#include "kb/KnowledgeBase.h"
#include "kb/RunLock.h"
#include "kb/Schema.h"
#include "platform/dao/Database.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunHelpqen(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// A knowledge base with one application, one problem and settings that write the site
// into site (no publishing).
void Fill(dao::Database &db, const QString &application, const QString &site)
{
    auto applications = db.OpenRecordset(QStringLiteral("Applicatie"));
    applications->AddNew();
    applications->Fields(1).SetValue(application);
    applications->Fields(2).SetValue(QDate(2026, 1, 1));
    applications->Update();
    auto problems = db.OpenRecordset(QStringLiteral("Probleem"));
    problems->AddNew();
    problems->Fields(1).SetValue(applications->LastAddedKey());
    problems->Fields(2).SetValue(QStringLiteral("Agenda's weg"));
    problems->Fields(3).SetValue(QStringLiteral("Regel 1\r\nRegel 2"));
    problems->Fields(4).SetValue(QStringLiteral("Herstart é"));
    problems->Fields(5).SetValue(QDate::currentDate());
    problems->Update();
    auto settings = db.OpenRecordset(QStringLiteral("Instellingen"));
    settings->AddNew();
    settings->Fields(QStringLiteral("htmldirectory")).SetValue(site);
    settings->Fields(QStringLiteral("ftpdirectory")).SetValue(QStringLiteral("/"));
    settings->Fields(QStringLiteral("ftp")).SetValue(false);
    settings->Fields(QStringLiteral("Verwerking")).SetValue(QDate(2000, 1, 1));
    for (const char *field : {"paginaheader", "paginafooter", "indexheader", "indexfooter"})
        settings->Fields(QString::fromLatin1(field)).SetValue(QStringLiteral("<html>"));
    settings->Update();
}

int ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when probe goes
}

}  // namespace

class TestHelpqenDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chosenDatabaseIsUsed_data();
    void chosenDatabaseIsUsed();
    void serverThatCannotBeUsedEndsTheRun_data();
    void serverThatCannotBeUsedEndsTheRun();
    void generateWhileAnotherRunsDoesNothing_data();
    void generateWhileAnotherRunsDoesNothing();

private:
    QString Install(const TempProgramDir &program);
    PostgresServer *server_ = nullptr;
};

void TestHelpqenDatabase::initTestCase()
{
    server_ = &PostgresServer::Shared();
    QVERIFY2(server_->IsRunning(), qPrintable(server_->Error()));
}

QString TestHelpqenDatabase::Install(const TempProgramDir &program)
{
    const QString helpqen = program.FilePath(QStringLiteral("helpqen"));
    QFile::copy(QStringLiteral(HELPQEN_PROGRAM), helpqen);
    return helpqen;
}

void TestHelpqenDatabase::chosenDatabaseIsUsed_data()
{
    QTest::addColumn<QString>("option");  // "server", "file", "unreachable" or empty
    QTest::addColumn<QString>("config");  // what database= of helpqen.conf names, or none
    QTest::addColumn<QString>("expected");  // whose knowledge base the site shows
    QTest::newRow("nothing chosen: the file") << QString() << QString() << "file";
    QTest::newRow("--database") << "server" << QString() << "server";
    QTest::newRow("helpqen.conf") << QString() << "server" << "server";
    QTest::newRow("command line wins over helpqen.conf") << "server" << "unreachable" << "server";
    QTest::newRow("command line names another file") << "file" << "server" << "file";
}

void TestHelpqenDatabase::chosenDatabaseIsUsed()
{
    QFETCH(QString, option);
    QFETCH(QString, config);
    QFETCH(QString, expected);
    TempProgramDir program(false);
    const QString helpqen = Install(program);
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    kb::CreateEmptyKnowledgeBase(program.KnowledgeBasePath());
    Fill(*kb::OpenKnowledgeBase(program.Path()), QStringLiteral("Uit het bestand"), site);
    const QString url = server_->CreateDatabase();
    QVERIFY(!url.isEmpty());
    Fill(*kb::OpenKnowledgeBase(QString(), url), QStringLiteral("Van de server"), site);
    const QString unreachable = server_->Url(QStringLiteral("kb")).replace(QString::number(server_->Port()),
                                                                           QString::number(ClosedPort()));
    const auto name = [&](const QString &which) {
        return which == QLatin1String("server") ? url : which == QLatin1String("file") ? program.KnowledgeBasePath() : unreachable;
    };
    if (!config.isEmpty()) {
        QFile conf(program.FilePath(QStringLiteral("helpqen.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("# de kennisbank van het team\n\ndatabase = " + name(config).toUtf8() + "\n");
    }
    QStringList arguments{QStringLiteral("--generate")};
    if (!option.isEmpty())
        arguments << QStringLiteral("--database") << name(option);

    const Run run = RunHelpqen(helpqen, arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.err.isEmpty());
    const QByteArray index = ReadFileBytes(site + QStringLiteral("/index.html"));
    QVERIFY(index.contains(expected == QLatin1String("server") ? "Van de server" : "Uit het bestand"));
    QVERIFY(!index.contains(expected == QLatin1String("server") ? "Uit het bestand" : "Van de server"));
}

void TestHelpqenDatabase::serverThatCannotBeUsedEndsTheRun_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("said");  // what the one line on stderr names
    QTest::addColumn<QString>("logged");    // the server's own words, in helpqen.LOG alone
    const int port = PostgresServer::Shared().Port();
    QTest::newRow("password in the URL")
        << QStringLiteral("postgresql://helpqen:Geheim123@127.0.0.1:%1/kb").arg(port)
        << QStringList{QStringLiteral("~/.pgpass"), QStringLiteral("PGPASSWORD"), QStringLiteral("wachtwoord")}
        << QString();
    QTest::newRow("password as a parameter")
        << QStringLiteral("postgresql://helpqen@127.0.0.1:%1/kb?password=Geheim123").arg(port)
        << QStringList{QStringLiteral("~/.pgpass"), QStringLiteral("PGPASSWORD")} << QString();
    const int closed = ClosedPort();
    QTest::newRow("nobody listens")
        << QStringLiteral("postgresql://helpqen@127.0.0.1:%1/kb").arg(closed)
        << QStringList{QStringLiteral("127.0.0.1:%1/kb").arg(closed), QStringLiteral("niet bereikbaar")}
        << QStringLiteral("Connection refused");
    QTest::newRow("log-on refused")
        << QStringLiteral("postgresql://%1@127.0.0.1:%2/postgres").arg(PostgresServer::RefusedRole()).arg(port)
        << QStringList{QStringLiteral("127.0.0.1:%1/postgres").arg(port), QStringLiteral("weigert de aanmelding")}
        << QStringLiteral("pg_hba.conf rejects connection");
    QTest::newRow("no such database")
        << QStringLiteral("postgresql://helpqen@127.0.0.1:%1/bestaatniet").arg(port)
        << QStringList{QStringLiteral("De database bestaatniet bestaat niet"), QStringLiteral("127.0.0.1:%1").arg(port)}
        << QStringLiteral("database \"bestaatniet\" does not exist");
}

void TestHelpqenDatabase::serverThatCannotBeUsedEndsTheRun()
{
    QFETCH(QString, url);
    QFETCH(QStringList, said);
    QFETCH(QString, logged);
    TempProgramDir program;
    const QString helpqen = Install(program);
    const Run run = RunHelpqen(helpqen, {QStringLiteral("--generate"), QStringLiteral("--database"), url});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    for (const QString &part : said)
        QVERIFY2(run.err.contains(part), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("Geheim123")), qPrintable(run.err));
    if (!logged.isEmpty()) {
        QVERIFY2(!run.err.contains(logged), qPrintable(run.err));
        const QString log = QString::fromLocal8Bit(ReadFileBytes(program.FilePath(QStringLiteral("helpqen.LOG"))));
        QVERIFY2(log.contains(logged), qPrintable(log));
    }
}

void TestHelpqenDatabase::generateWhileAnotherRunsDoesNothing_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestHelpqenDatabase::generateWhileAnotherRunsDoesNothing()
{
    QFETCH(bool, server);
    TempProgramDir program(false);
    const QString helpqen = Install(program);
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    QString where = program.KnowledgeBasePath();
    if (server)
        where = server_->CreateDatabase();
    else
        kb::CreateEmptyKnowledgeBase(where);
    auto elsewhere = kb::OpenKnowledgeBase(QString(), where);
    Fill(*elsewhere, QStringLiteral("Gedeeld"), site);
    {
        // Another copy's run holds the lock while this one starts.
        auto running = kb::RunLock::Take(*elsewhere);
        QVERIFY(running.ok());
        const Run refused = RunHelpqen(helpqen, {QStringLiteral("--generate"), QStringLiteral("--database"), where});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Er wordt al een web site gemaakt")), qPrintable(refused.err));
        QVERIFY(QDir(site).entryList(QDir::Files).isEmpty());
    }
    const Run after = RunHelpqen(helpqen, {QStringLiteral("--generate"), QStringLiteral("--database"), where});
    QVERIFY2(after.exitCode == 0, qPrintable(after.err));
    QVERIFY(QFile::exists(site + QStringLiteral("/index.html")));
}

QTEST_GUILESS_MAIN(TestHelpqenDatabase)
#include "tst_helpqen_database.moc"
