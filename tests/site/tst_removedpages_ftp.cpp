// Removing followed through a generation run to a real FTP server (pyftpdlib): the pages
// of what was removed go from the server, and a removal the server did not confirm stays
// on the record until a later run gets it confirmed.
#include "kb/KnowledgeEdits.h"
#include "kb/RemovalRecord.h"
#include "publish/modHelpQEN.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/site/SiteFixture.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const QString kUser = QStringLiteral("web");
const QString kPassword = QStringLiteral("geheim");

}  // namespace

class TestRemovedPagesFtp : public QObject {
    Q_OBJECT
private slots:
    void serverLosesTheRemovedPages();
    void unreachableServerKeepsTheRecord();
    void refusedDeletionKeepsTheRecord();

private:
    // Word (1) with Afdrukken (1) and Opslaan (2), Excel (2) with Grafiek (3); one run
    // has published every page to server.
    void FirstRun(SiteFixture &f, PyFtpServer &server, modHelpQEN &publisher);
    static QStringList ServerPages(const PyFtpServer &server)
    {
        return QDir(server.Root()).entryList(QDir::Files, QDir::Name);
    }
    static QStringList Deletions(const PyFtpServer &server)
    {
        return server.Transcript().filter(QRegularExpression(QStringLiteral("^DELE ")));
    }
};

void TestRemovedPagesFtp::FirstRun(SiteFixture &f, PyFtpServer &server, modHelpQEN &publisher)
{
    f.AddSettings({{QStringLiteral("ftp"), true},
                   {QStringLiteral("host"), server.HostSetting()},
                   {QStringLiteral("usernaam"), kUser},
                   {QStringLiteral("wachtwoord"), kPassword},
                   {QStringLiteral("ftpdirectory"), QStringLiteral("/")}});
    const int word = f.AddApplication(QStringLiteral("Word"));
    const int excel = f.AddApplication(QStringLiteral("Excel"));
    f.AddProblem(word, QStringLiteral("Afdrukken"), QStringLiteral("e"), QStringLiteral("o"));
    f.AddProblem(word, QStringLiteral("Opslaan"), QStringLiteral("e"), QStringLiteral("o"));
    f.AddProblem(excel, QStringLiteral("Grafiek"), QStringLiteral("e"), QStringLiteral("o"));
    QVERIFY2(f.Run(&publisher), qPrintable(publisher.LastMessage() + f.feedback.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(ServerPages(server), (QStringList{"appl1.html", "appl2.html", "index.html", "qen1.html", "qen2.html",
                                               "qen3.html"}));
    server.ClearTranscript();
}

void TestRemovedPagesFtp::serverLosesTheRemovedPages()
{
    PyFtpServer server(kUser, kPassword);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    SiteFixture f;
    ClassAlgemeenCore objAlgemeen(f.dir.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    FirstRun(f, server, publisher);

    QCOMPARE(*kb::RemoveApplication(*f.db, 1), 2);
    QVERIFY2(f.Run(&publisher), qPrintable(publisher.LastMessage()));
    QCOMPARE(Deletions(server), (QStringList{"DELE appl1.html", "DELE qen1.html", "DELE qen2.html"}));
    QCOMPARE(ServerPages(server), (QStringList{"appl2.html", "index.html", "qen3.html"}));
    QCOMPARE(kb::RemovedPages(*f.db), QStringList());
    QVERIFY(!QFile::exists(server.Root() + QStringLiteral("/qen1.html")));

    // Nothing left to lose: the next run sends no DELE.
    server.ClearTranscript();
    QVERIFY(f.Run(&publisher));
    QCOMPARE(Deletions(server), QStringList());
}

void TestRemovedPagesFtp::unreachableServerKeepsTheRecord()
{
    PyFtpServer server(kUser, kPassword);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    SiteFixture f;
    ClassAlgemeenCore objAlgemeen(f.dir.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    FirstRun(f, server, publisher);

    QVERIFY(kb::RemoveProblem(*f.db, 3).ok());
    server.Stop();
    QVERIFY(!f.Run(&publisher));
    QCOMPARE(kb::RemovedPages(*f.db), (QStringList{"appl2.html", "qen3.html"}));
    QVERIFY(!QFile::exists(f.PagePath(QStringLiteral("qen3.html"))));

    // The server is back (at another port): the next run gets the deletions confirmed.
    QVERIFY2(server.Start(&error), qPrintable(error));
    f.db->Execute(QStringLiteral("UPDATE Instellingen SET host = ?"), {server.HostSetting()});
    QVERIFY2(f.Run(&publisher), qPrintable(publisher.LastMessage()));
    QCOMPARE(Deletions(server), (QStringList{"DELE appl2.html", "DELE qen3.html"}));
    QCOMPARE(ServerPages(server), (QStringList{"appl1.html", "index.html", "qen1.html", "qen2.html"}));
    // Excel, left without problems, keeps its page on the record and stays off the index.
    QCOMPARE(kb::RemovedPages(*f.db), QStringList{"appl2.html"});
    QVERIFY(!ReadFileBytes(server.Root() + QStringLiteral("/index.html")).contains("appl2.html"));
}

void TestRemovedPagesFtp::refusedDeletionKeepsTheRecord()
{
    // A user who may store but not delete.
    PyFtpOptions options;
    options.permissions = QStringLiteral("elrawMT");
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    SiteFixture f;
    ClassAlgemeenCore objAlgemeen(f.dir.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    FirstRun(f, server, publisher);

    QVERIFY(kb::RemoveProblem(*f.db, 1).ok());
    f.Run(&publisher);
    QCOMPARE(Deletions(server), QStringList{"DELE qen1.html"});
    QVERIFY(QFile::exists(server.Root() + QStringLiteral("/qen1.html")));
    QCOMPARE(kb::RemovedPages(*f.db), QStringList{"qen1.html"});

    // Tried again by the next run.
    server.ClearTranscript();
    f.Run(&publisher);
    QCOMPARE(Deletions(server), QStringList{"DELE qen1.html"});
    QCOMPARE(kb::RemovedPages(*f.db), QStringList{"qen1.html"});
}

QTEST_GUILESS_MAIN(TestRemovedPagesFtp)
#include "tst_removedpages_ftp.moc"
