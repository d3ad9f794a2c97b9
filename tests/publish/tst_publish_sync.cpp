// Whole generation runs against real servers, run after run: the server ends up holding
// exactly the site, with no dead link, and a run sends only what the server lacks or holds
// with other bytes. The servers' own command logs show what was sent.
#include "publish/modHelpQEN.h"
#include "settings/ConnectionSettings.h"
#include "site/GenerateWebSite.h"
#include "tests/publish/PublishFixture.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/publish/VsftpdServer.h"
#include "tests/support/KbRows.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <memory>

namespace {

const int kProblems = 30;
const int kApplications = 3;

// pyftpdlib (MLSD gives sizes) or vsftpd (NLST, and SIZE for the sizes), passive.
class SyncServer {
public:
    explicit SyncServer(bool vsftpd, const PyFtpOptions &options = PyFtpOptions())
    {
        if (vsftpd)
            vsftpd_ = std::make_unique<VsftpdServer>(VsftpdServer::Security::Plain);
        else
            pyftpd_ = std::make_unique<PyFtpServer>(QStringLiteral("helpdesk"), QStringLiteral("geheim42"), options);
    }
    bool Start(QString *error)
    {
        if (vsftpd_)
            return vsftpd_->Start(error);
        return pyftpd_->Start(error) && QDir(pyftpd_->Root()).mkpath(QStringLiteral("www"));
    }
    QString Host() const { return vsftpd_ ? vsftpd_->HostSetting() : pyftpd_->HostSetting(); }
    QString User() const { return vsftpd_ ? VsftpdServer::User() : QStringLiteral("helpdesk"); }
    QString Password() const { return vsftpd_ ? VsftpdServer::Password() : QStringLiteral("geheim42"); }
    QString FtpDir() const { return vsftpd_ ? vsftpd_->FtpPath(QStringLiteral("www")) : QStringLiteral("/www"); }
    QString Remote() const { return (vsftpd_ ? vsftpd_->Root() : pyftpd_->Root()) + QStringLiteral("/www/"); }
    QStringList Transcript() const { return vsftpd_ ? vsftpd_->Transcript() : pyftpd_->Transcript(); }

private:
    std::unique_ptr<PyFtpServer> pyftpd_;
    std::unique_ptr<VsftpdServer> vsftpd_;
};

}  // namespace

class TstPublishSync : public QObject {
    Q_OBJECT
private slots:
    void runAfterRun_data();
    void runAfterRun();
    void oneSessionRefusingLeavesItsPagesLocal();

private:
    // A knowledge base of kProblems problems, publishing to server_ with a Verbinding row.
    void MakeKnowledgeBase(const QDate &cutOff, QSet<QString> *all, int verbindingen = 4);
    // What the last run sent for each page, as the server logged it.
    void CheckCommandsPerPage(bool vsftpd, bool replacing);
    // One generation run; the names it stored, from the server's log.
    QSet<QString> Run(bool expectPublished);

    std::unique_ptr<SyncServer> server_;
    std::unique_ptr<TempProgramDir> program_;
    std::unique_ptr<dao::Database> db_;
    RecordingFeedback feedback_;
    qsizetype transcriptSeen_ = 0;
    QStringList lastRun_;  // the server's command log of the last run
};

QSet<QString> TstPublishSync::Run(bool expectPublished)
{
    ClassAlgemeenCore objAlgemeen(program_->Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    RunValues runValues;
    feedback_.statuses.clear();
    const bool ok = GenerateWebSite(*db_, runValues, feedback_, &publisher);
    [&] { QVERIFY2(ok == expectPublished, qPrintable(feedback_.statuses.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(ReadFileBytes(program_->FilePath("helpqen.LOG"))))); }();
    QTest::qWait(100);  // the server logs the QUIT it has already answered
    const QStringList transcript = server_->Transcript();
    QSet<QString> stored;
    // With a Verbinding row a page goes up under a temporary name and is renamed to its own.
    // A page the server lacked goes up under its own name: counted when the server has it
    // (a refused STOR leaves nothing).
    lastRun_ = transcript.mid(transcriptSeen_);
    for (const QString &line : std::as_const(lastRun_)) {
        if (line.startsWith(QLatin1String("RNTO ")))
            stored << line.mid(5);
        else if (line.startsWith(QLatin1String("STOR ")) && !line.endsWith(QLatin1String(".helpqen-tmp"))
                 && QFile::exists(server_->Remote() + line.mid(5)))
            stored << line.mid(5);
    }
    transcriptSeen_ = transcript.size();
    const QStringList left = QDir(server_->Remote()).entryList({QStringLiteral("*.helpqen-tmp")}, QDir::Files);
    [&] { QCOMPARE(left, QStringList()); }();
    return stored;
}

void TstPublishSync::MakeKnowledgeBase(const QDate &cutOff, QSet<QString> *pages, int verbindingen)
{
    program_ = std::make_unique<TempProgramDir>();
    db_ = program_->Open();
    transcriptSeen_ = 0;
    const QString site = program_->FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    QSet<QString> all{QStringLiteral("index.html")};
    for (int a = 1; a <= kApplications; ++a) {
        QCOMPARE(KbRows::AddApplication(*db_, QStringLiteral("Applicatie %1").arg(a)), a);
        all << QStringLiteral("appl%1.html").arg(a);
    }
    for (int p = 1; p <= kProblems; ++p) {
        KbRows::AddProblem(*db_, 1 + p % kApplications, QStringLiteral("Probleem %1").arg(p), QStringLiteral("Uitwerking"),
                           QStringLiteral("Oplossing %1").arg(p), QDate(2024, 1, 1).addDays(p));
        all << QStringLiteral("qen%1.html").arg(p);
    }
    // Verwerking set to today by hand: every problem is older, yet the server lacks its page.
    KbRows::AddSettings(*db_, {{"htmldirectory", site}, {"ftpdirectory", server_->FtpDir()}, {"ftp", 1},
                               {"host", server_->Host()}, {"usernaam", server_->User()},
                               {"wachtwoord", server_->Password()}, {"Verwerking", cutOff},
                               {"paginaheader", "<html>"}, {"paginafooter", "</html>"},
                               {"indexheader", "<html>"}, {"indexfooter", "</html>"}});
    ConnectionSettings passive;
    passive.mode = ConnectionSettings::Mode::Passief;
    QVERIFY(StoreConnectionSettings(*db_, passive).ok());
    db_->Execute(QStringLiteral("UPDATE Verbinding SET verbindingen = ?"), {verbindingen});

    *pages = all;
}

void TstPublishSync::CheckCommandsPerPage(bool vsftpd, bool replacing)
{
    const QString log = lastRun_.join(QLatin1String(" / "));
    const QStringList stores = lastRun_.filter(QRegularExpression(QStringLiteral("^STOR ")));
    QVERIFY2(!stores.isEmpty(), qPrintable(log));
    // A page the server holds is replaced through a temporary name; one it lacks goes up
    // under its own name, with no rename.
    for (const QString &store : stores) {
        const QString name = store.mid(5);
        QVERIFY2(name.endsWith(QLatin1String(".helpqen-tmp")) == replacing, qPrintable(store + QStringLiteral(": ") + log));
        if (replacing)
            QVERIFY2(lastRun_.contains(QStringLiteral("RNFR ") + name), qPrintable(log));
    }
    QCOMPARE(lastRun_.filter(QRegularExpression(QStringLiteral("^RNTO "))).size(), replacing ? stores.size() : 0);
    // Sizes: MLSD on pyftpdlib, one listing a phase (and one at the start); SIZE after each
    // store on vsftpd, which has no MLSD.
    const qsizetype sizes = lastRun_.filter(QRegularExpression(QStringLiteral("^SIZE "))).size();
    const qsizetype listings = lastRun_.filter(QRegularExpression(QStringLiteral("^MLSD"))).size();
    if (vsftpd) {
        for (const QString &store : stores)
            QVERIFY2(lastRun_.contains(QStringLiteral("SIZE ") + store.mid(5)), qPrintable(store + QStringLiteral(": ") + log));
    } else {
        QCOMPARE(sizes, 0);
        QVERIFY2(listings >= 2 && listings <= 4, qPrintable(log));  // the start, then each phase
    }
}

void TstPublishSync::runAfterRun_data()
{
    QTest::addColumn<bool>("vsftpd");
    QTest::addColumn<int>("verbindingen");
    QTest::newRow("pyftpdlib, 4 connections") << false << 4;
    QTest::newRow("pyftpdlib, 1 connection") << false << 1;
    QTest::newRow("vsftpd, 4 connections") << true << 4;
    QTest::newRow("vsftpd, 1 connection") << true << 1;
}

void TstPublishSync::runAfterRun()
{
    QFETCH(bool, vsftpd);
    QFETCH(int, verbindingen);
    server_ = std::make_unique<SyncServer>(vsftpd);
    QString error;
    QVERIFY2(server_->Start(&error), qPrintable(error));
    QSet<QString> all;
    MakeKnowledgeBase(QDate::currentDate(), &all, verbindingen);
    if (QTest::currentTestFailed())
        return;
    const QString site = program_->FilePath(QStringLiteral("site"));

    // The first run: every page, and no dead link.
    QCOMPARE(Run(true), all);
    CheckCommandsPerPage(vsftpd, false);
    const QStringList onServer = QDir(server_->Remote()).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(onServer.begin(), onServer.end()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    QCOMPARE(QDir(site).entryList(QDir::Files), QStringList());

    // Nothing changed: nothing is sent, and the run says so.
    QCOMPARE(Run(true), QSet<QString>());
    QVERIFY2(feedback_.statuses.filter(QStringLiteral("Niets nieuws te verzenden")).size() == 1,
             qPrintable(feedback_.statuses.join(QLatin1Char('\n'))));
    QCOMPARE(QDir(site).entryList(QDir::Files), QStringList());

    // Ten problems of one application changed: their pages and that application's page.
    QSet<QString> changed{QStringLiteral("appl1.html")};
    for (int p = kApplications; p <= kProblems; p += kApplications) {
        db_->Execute(QStringLiteral("UPDATE Probleem SET Probleem = ?, Datum = ? WHERE ProbleemID = ?"),
                     {QStringLiteral("Probleem %1 herzien").arg(p), QDate::currentDate(), p});
        changed << QStringLiteral("qen%1.html").arg(p);
    }
    QCOMPARE(changed.size(), 11);
    QSet<QString> sent = Run(true);
    CheckCommandsPerPage(vsftpd, true);
    sent.remove(QStringLiteral("index.html"));  // sent only where its bytes changed
    QCOMPARE(sent, changed);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());

    // A page deleted on the server by hand is made and sent again, and only that.
    QVERIFY(QFile::remove(server_->Remote() + QStringLiteral("qen5.html")));
    QCOMPARE(Run(true), QSet<QString>{QStringLiteral("qen5.html")});
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

void TstPublishSync::oneSessionRefusingLeavesItsPagesLocal()
{
    // Four sessions; the server refuses every page on the second. The others' pages are
    // published, the refused ones stay local, and the next run completes the site.
    PyFtpOptions options;
    options.refusingSession = 2;
    server_ = std::make_unique<SyncServer>(false, options);
    QString error;
    QVERIFY2(server_->Start(&error), qPrintable(error));
    QSet<QString> all;
    MakeKnowledgeBase(QDate(2000, 1, 1), &all);
    if (QTest::currentTestFailed())
        return;
    const QString site = program_->FilePath(QStringLiteral("site"));

    const QSet<QString> first = Run(false);
    QVERIFY(!first.isEmpty());
    const QStringList local = QDir(site).entryList(QDir::Files);
    QCOMPARE(local.size(), 1);  // the one page the refusing session took
    for (const QString &name : local) {
        QVERIFY2(!first.contains(name), qPrintable(name));
        QVERIFY2(!QFile::exists(server_->Remote() + name), qPrintable(name));
    }
    QCOMPARE(QSet<QString>(local.begin(), local.end()) + first, all);
    QVERIFY(feedback_.statuses.last().endsWith(QStringLiteral("pagina's niet gepubliceerd (zie helpqen.LOG)")));

    // The refusing session is the second log-on only: the next run puts up what is missing.
    const QSet<QString> second = Run(true);
    QVERIFY(second.contains(QSet<QString>(local.begin(), local.end())));
    const QStringList onServer = QDir(server_->Remote()).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(onServer.begin(), onServer.end()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

QTEST_GUILESS_MAIN(TstPublishSync)
#include "tst_publish_sync.moc"
