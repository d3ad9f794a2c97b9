// The roles of tools/postgres-roles.sql on a real server: the owner makes the schema, an
// editor writes and runs, a reader reads and is told why it may not write; tables made
// later are covered too. And each refusal the server gives, made real, read in Dutch with
// what to do, the server's own text in the log alone.
#include "kb/KnowledgeBase.h"
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"
#include "kb/Statements.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ServerMessages.h"
#include "settings/WebsiteSettings.h"
#include "site/GenerateWebSite.h"
#include "tests/site/HeadlessOutcome.h"
#include "tests/support/KbRows.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using dao::ServerFault;

namespace {

int Rows(dao::Database &db, const QString &statement)
{
    int rows = 0;
    for (auto set = db.OpenRecordset(statement); !set->Eof(); set->MoveNext())
        ++rows;
    return rows;
}

kb::ProblemTexts Texts(const QString &title)
{
    return {QStringLiteral("Outlook"), title, QStringLiteral("uitwerking"), QStringLiteral("oplossing")};
}

}  // namespace

class TestServerRoles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ownerMakesTheSchema();
    void editorWritesAndRuns();
    void readerReadsAndIsToldWhyNotMore();
    void tablesMadeLaterAreCovered();
    void missingObjectNamesTheOwner();
    void revokedGrantIsSaidInDutch();
    void refusalsOfTheServer_data();
    void refusalsOfTheServer();

private:
    std::unique_ptr<dao::Database> Open(const QString &role);
    QString Url(const QString &role) const { return PostgresServer::Shared().Url(database_, role); }
    bool Admin(const QString &statement) { return PostgresServer::Shared().AdminExec(statement, database_); }

    QTemporaryDir programDir_;
    QString database_;
    QStringList log_;
};

void TestServerRoles::initTestCase()
{
    PostgresServer &server = PostgresServer::Shared();
    QVERIFY2(server.IsRunning(), qPrintable(server.Error()));
    database_ = QUrl(server.CreateDatabase()).path().mid(1);
    QVERIFY(!database_.isEmpty());
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(server.BinDir() + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(server.Port()), QStringLiteral("-U"), QStringLiteral("helpqen"),
                QStringLiteral("-d"), database_, QStringLiteral("-v"), QStringLiteral("owner=eigenaar"),
                QStringLiteral("-v"), QStringLiteral("editor=redacteur"), QStringLiteral("-v"),
                QStringLiteral("reader=lezer"), QStringLiteral("-f"),
                qEnvironmentVariable("HELPQEN_SOURCE_DIR") + QStringLiteral("/tools/postgres-roles.sql")});
    QVERIFY(psql.waitForFinished(60000));
    QVERIFY2(psql.exitCode() == 0, psql.readAll().constData());
    dao::SetServerLog([this](const QString &text) { log_ << text; });
}

std::unique_ptr<dao::Database> TestServerRoles::Open(const QString &role)
{
    return kb::OpenKnowledgeBase(programDir_.path(), Url(role));
}

void TestServerRoles::ownerMakesTheSchema()
{
    auto db = Open(QStringLiteral("eigenaar"));
    QVERIFY(kb::MayWrite(*db).ok());
    const kb::SaveOutcome saved = kb::SaveProblem(*db, Texts(QStringLiteral("Agenda")), QString());
    QVERIFY2(saved.stored, qPrintable(saved.message));
}

void TestServerRoles::editorWritesAndRuns()
{
    auto db = Open(QStringLiteral("redacteur"));
    QVERIFY(kb::MayWrite(*db).ok());
    const kb::SaveOutcome saved = kb::SaveProblem(*db, Texts(QStringLiteral("Bijlage")), QString());
    QVERIFY2(saved.stored, qPrintable(saved.message));
    const kb::SaveOutcome spare = kb::SaveProblem(*db, Texts(QStringLiteral("Weg ermee")), QString());
    QVERIFY(spare.stored);
    const QVector<kb::SearchHit> hits = kb::SearchProblems(*db, QStringLiteral("ermee"));
    QCOMPARE(hits.size(), 1);
    const Status removed = kb::RemoveProblem(*db, hits[0].id);
    QVERIFY2(removed.ok(), qPrintable(removed.message()));

    const QString site = programDir_.filePath(QStringLiteral("web"));
    QVERIFY(QDir().mkpath(site));
    KbRows::AddSettings(*db, {{QStringLiteral("htmldirectory"), site}, {QStringLiteral("ftpdirectory"), QStringLiteral("/")},
                              {QStringLiteral("ftp"), false}, {QStringLiteral("Verwerking"), QDate(2000, 1, 1)}});
    // With the site's search, whose record of the index the editor keeps as well.
    QVERIFY(StoreWebsiteSettings(*db, WebsiteSettings{true, false}).ok());
    RecordingFeedback feedback;
    RunValues runValues;
    QVERIFY2(GenerateWebSite(*db, runValues, feedback, nullptr), qPrintable(feedback.warnings.join(QLatin1Char('\n'))));
    QVERIFY(QFile::exists(site + QStringLiteral("/index.html")));
    QCOMPARE(Rows(*db, QStringLiteral("SELECT ProbleemID FROM ZoekSiteProbleem")), 2);
    QVERIFY(!QFile::exists(site + QStringLiteral("/zoekindex/.bezig")));

    // The editor's change is recorded by the trigger, and the next run makes that page and
    // forgets it.
    QCOMPARE(Rows(*db, QStringLiteral("SELECT ApplicatieID FROM ApplicatieGewijzigd")), 0);
    db->Execute(QStringLiteral("UPDATE Probleem SET Probleem = ? WHERE Probleem = ?"),
                {QStringLiteral("Bijlagen"), QStringLiteral("Bijlage")});
    QCOMPARE(Rows(*db, QStringLiteral("SELECT DISTINCT ApplicatieID FROM ApplicatieGewijzigd")), 1);
    QVERIFY2(GenerateWebSite(*db, runValues, feedback, nullptr), qPrintable(feedback.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(Rows(*db, QStringLiteral("SELECT ApplicatieID FROM ApplicatieGewijzigd")), 0);
    const int outlook = KbRows::Scalar(*db, QStringLiteral("SELECT ApplicatieID FROM Applicatie WHERE ApplicatieNaam = ?"),
                                       {QStringLiteral("Outlook")})
                            .toInt();
    QCOMPARE(runValues.astrUploadFiles.toList().filter(QRegularExpression(QStringLiteral("^(appl\\d+|index)\\.html$"))),
             (QStringList{QStringLiteral("appl%1.html").arg(outlook), QStringLiteral("index.html")}));
    QVERIFY(ReadFileBytes(site + QStringLiteral("/appl%1.html").arg(outlook)).contains("Bijlagen"));
}

void TestServerRoles::readerReadsAndIsToldWhyNotMore()
{
    auto db = Open(QStringLiteral("lezer"));
    const Status may = kb::MayWrite(*db);
    QVERIFY(!may.ok());
    QVERIFY2(may.message().contains(QStringLiteral("'lezer' mag de kennisbank")), qPrintable(may.message()));
    QVERIFY2(may.message().contains(QStringLiteral("alleen lezen")), qPrintable(may.message()));
    QCOMPARE(kb::SearchProblems(*db, QStringLiteral("agenda")).size(), 1);
    QCOMPARE(Rows(*db, kb::kSqlOverview), 2);

    // A save tried all the same is refused in Dutch, and nothing is stored.
    const kb::SaveOutcome saved = kb::SaveProblem(*db, Texts(QStringLiteral("Stiekem")), QString());
    QVERIFY(!saved.stored);
    QVERIFY2(saved.message.contains(QStringLiteral("staat de gebruiker lezer dit niet toe")), qPrintable(saved.message));
    QVERIFY2(!saved.message.contains(QStringLiteral("permission denied")), qPrintable(saved.message));
    QCOMPARE(Rows(*db, kb::kSqlOverview), 2);

    const HeadlessOutcome generate =
        RunHeadlessOutcome(programDir_.path(), {QStringLiteral("--generate"), QStringLiteral("--database"), Url(QStringLiteral("lezer"))});
    QCOMPARE(generate.status, 1);
    QCOMPARE(generate.err.size(), 1);
    QVERIFY2(generate.err[0].contains(QStringLiteral("alleen lezen")), qPrintable(generate.err[0]));
    const HeadlessOutcome search = RunHeadlessOutcome(
        programDir_.path(), {QStringLiteral("--database"), Url(QStringLiteral("lezer")), QStringLiteral("--search"), QStringLiteral("bijlage")});
    QCOMPARE(search.status, 0);
    QCOMPARE(search.out.size(), 1);
    QVERIFY(search.err.isEmpty());
}

// The default privileges of the script: a table a later version adds needs no new grants.
void TestServerRoles::tablesMadeLaterAreCovered()
{
    Open(QStringLiteral("eigenaar"))->Execute(QStringLiteral("CREATE TABLE Later (x INTEGER)"));
    auto editor = Open(QStringLiteral("redacteur"));
    editor->Execute(QStringLiteral("INSERT INTO Later (x) VALUES (7)"));
    auto reader = Open(QStringLiteral("lezer"));
    QCOMPARE(Rows(*reader, QStringLiteral("SELECT x FROM Later")), 1);
    try {
        reader->Execute(QStringLiteral("INSERT INTO Later (x) VALUES (8)"));
        QFAIL("a reader wrote");
    } catch (const dao::DaoError &error) {
        QCOMPARE(error.Fault(), ServerFault::NotAllowed);
    }
}

void TestServerRoles::missingObjectNamesTheOwner()
{
    QVERIFY(Admin(QStringLiteral("DROP INDEX \"ProbleemPagina\"")));
    try {
        Open(QStringLiteral("redacteur"));
        QFAIL("an editor made the schema");
    } catch (const dao::DaoError &error) {
        QVERIFY2(error.Message().contains(QStringLiteral("ProbleemPagina")), qPrintable(error.Message()));
        QVERIFY2(error.Message().contains(QStringLiteral("'eigenaar'")), qPrintable(error.Message()));
    }
    Open(QStringLiteral("eigenaar"));
    QVERIFY(kb::MayWrite(*Open(QStringLiteral("redacteur"))).ok());
}

void TestServerRoles::revokedGrantIsSaidInDutch()
{
    auto reader = Open(QStringLiteral("lezer"));
    QVERIFY(Admin(QStringLiteral("REVOKE SELECT ON \"Probleem\" FROM lezer")));
    log_.clear();
    try {
        Rows(*reader, kb::kSqlOverview);
        QFAIL("read without the right");
    } catch (const dao::DaoError &error) {
        QCOMPARE(error.Fault(), ServerFault::NotAllowed);
        QVERIFY2(error.Message().contains(QStringLiteral("Vraag de eigenaar")), qPrintable(error.Message()));
        QVERIFY2(!error.Message().contains(QStringLiteral("permission")), qPrintable(error.Message()));
    }
    QVERIFY2(log_.join(QLatin1Char('\n')).contains(QStringLiteral("permission denied")), qPrintable(log_.join('\n')));
    QVERIFY(Admin(QStringLiteral("GRANT SELECT ON \"Probleem\" TO lezer")));
}

void TestServerRoles::refusalsOfTheServer_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("28P01 wrong password") << PostgresServer::PasswordRole() << QString() << int(ServerFault::Password)
                                          << QStringLiteral("het wachtwoord klopt niet");
    QTest::newRow("28000 refused by pg_hba.conf") << PostgresServer::RefusedRole() << QString()
                                                  << int(ServerFault::NoEntry) << QStringLiteral("pg_hba.conf");
    QTest::newRow("28000 no such role") << QStringLiteral("niemand") << QString() << int(ServerFault::NoEntry)
                                        << QStringLiteral("de gebruiker bestaat niet");
    QTest::newRow("3D000 no such database") << QStringLiteral("helpqen") << QStringLiteral("nergens")
                                            << int(ServerFault::NoDatabase) << QStringLiteral("De database nergens bestaat niet");
    QTest::newRow("53300 too many connections") << QStringLiteral("eenmalig") << QString() << int(ServerFault::TooMany)
                                                << QStringLiteral("max_connections");
}

void TestServerRoles::refusalsOfTheServer()
{
    QFETCH(QString, role);
    QFETCH(QString, database);
    QFETCH(int, fault);
    QFETCH(QString, said);
    PostgresServer &server = PostgresServer::Shared();
    QVERIFY(server.AdminExec(QStringLiteral("DO $$ BEGIN CREATE ROLE metwachtwoord LOGIN PASSWORD 'juist';"
                                            " CREATE ROLE eenmalig LOGIN CONNECTION LIMIT 1;"
                                            " EXCEPTION WHEN duplicate_object THEN NULL; END $$"),
                             database_));
    // The one connection the role may have is taken.
    std::unique_ptr<dao::Database> first;
    if (role == QLatin1String("eenmalig"))
        first = dao::Database::OpenServer(*dao::ParseServerUrl(Url(role)));
    qputenv("PGPASSWORD", "fout");
    log_.clear();
    try {
        kb::OpenKnowledgeBase(programDir_.path(), PostgresServer::Shared().Url(database.isEmpty() ? database_ : database, role));
        qunsetenv("PGPASSWORD");
        QFAIL("the server let it in");
    } catch (const dao::DaoError &error) {
        qunsetenv("PGPASSWORD");
        QCOMPARE(int(error.Fault()), fault);
        QVERIFY2(error.Message().contains(said), qPrintable(error.Message()));
        for (const char *english : {"FATAL", "failed", "denied", "too many", "does not exist"})
            QVERIFY2(!error.Message().contains(QLatin1String(english)), qPrintable(error.Message()));
        QVERIFY2(!error.Message().endsWith(QStringLiteral("():")), qPrintable(error.Message()));
    }
    QVERIFY2(log_.join(QLatin1Char('\n')).contains(QStringLiteral("FATAL")), qPrintable(log_.join('\n')));
}

QTEST_GUILESS_MAIN(TestServerRoles)
#include "tst_serverroles.moc"
