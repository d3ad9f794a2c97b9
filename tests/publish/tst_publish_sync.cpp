// Whole generation runs against real servers, run after run: the server ends up holding
// exactly the site, with no dead link, and a run sends only what the server lacks or holds
// with other bytes. The servers' own command logs show what was sent.
#include "publish/modHelpQEN.h"
#include "platform/dao/DaoError.h"
#include "kb/ImageStore.h"
#include "settings/ConnectionSettings.h"
#include "settings/WebsiteSettings.h"
#include "site/GenerateWebSite.h"
#include "site/PageDigest.h"
#include "tests/publish/PublishFixture.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/publish/VsftpdServer.h"
#include "tests/support/ImageSamples.h"
#include "tests/support/KbRows.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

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
    void RefuseStoresOf(const QString &start) { pyftpd_->RefuseStoresOf(start); }
    void DropListings(const QList<int> &numbers, bool refuse) { pyftpd_->DropListings(numbers, refuse); }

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
    void aHangingSessionLeavesItsPagesToTheOthers_data();
    void aHangingSessionLeavesItsPagesToTheOthers();
    void aFailedPageLeavesNoDeadLink_data();
    void aMissingPageThatAllPagesNeedHoldsThemBack_data();
    void aMissingPageThatAllPagesNeedHoldsThemBack();
    void aSessionLostWhileListing_data();
    void aSessionLostWhileListing();
    void aFailedPageLeavesNoDeadLink();
    void whatAPhaseProvedIsRecordedBeforeTheNext();
    void aTimeLineOfAnotherLengthIsNoChange_data();
    void aTimeLineOfAnotherLengthIsNoChange();
    void serverRefusing_data();
    void serverRefusing();
    void whatTheSiteNoLongerMakesLeavesTheServer_data();
    void whatTheSiteNoLongerMakesLeavesTheServer();
    void aRefusedDeletionFailsTheRun();

private:
    // A knowledge base of kProblems problems, publishing to server_ with a Verbinding row.
    void MakeKnowledgeBase(const QDate &cutOff, QSet<QString> *all, int verbindingen = 4);
    // A server started (pyftpdlib with options, or vsftpd) and a knowledge base for it.
    void StartServer(bool vsftpd, const PyFtpOptions &options, const QDate &cutOff, QSet<QString> *all,
                     int verbindingen = 4);
    // What the last run sent for each page, as the server logged it.
    void CheckCommandsPerPage(bool vsftpd, bool replacing);
    // One generation run; the names it stored, from the server's log.
    QSet<QString> Run(bool expectPublished);
    // Problems deleted by another program, behind this one's back.
    void DeleteOutside(const QString &where);
    QVariant Published(const QString &name);

    QSet<QString> deleted_;  // by the last Run, from the server's log
    std::optional<FtpTimeouts> timeouts_;  // for Run's publisher; none: its own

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
    if (timeouts_)
        publisher.SetTimeouts(*timeouts_);
    RunValues runValues;
    feedback_.statuses.clear();
    const bool ok = GenerateWebSite(*db_, runValues, feedback_, &publisher);
    [&] { QVERIFY2(ok == expectPublished, qPrintable(feedback_.statuses.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(ReadFileBytes(program_->FilePath("helpqen.LOG"))))); }();
    const QStringList transcript = server_->Transcript();
    QSet<QString> stored;
    deleted_.clear();
    // With a Verbinding row a page goes up under a temporary name and is renamed to its own.
    // A page the server lacked goes up under its own name: counted when the server has it
    // (a refused STOR leaves nothing).
    lastRun_ = transcript.mid(transcriptSeen_);
    for (const QString &line : std::as_const(lastRun_)) {
        if (line.startsWith(QLatin1String("DELE ")))
            deleted_ << line.mid(5);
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

void TstPublishSync::StartServer(bool vsftpd, const PyFtpOptions &options, const QDate &cutOff, QSet<QString> *all,
                                 int verbindingen)
{
    server_ = std::make_unique<SyncServer>(vsftpd, options);
    QString error;
    QVERIFY2(server_->Start(&error), qPrintable(error));
    MakeKnowledgeBase(cutOff, all, verbindingen);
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
    // Sizes: a phase of four pages or more is proven by one listing after its stores (MLSD on
    // pyftpdlib, besides the one at the start; LIST on vsftpd, which has no MLSD), a smaller
    // phase (the application pages, the index) by a SIZE after each store.
    QHash<QString, qsizetype> phaseSize;
    for (const QString &store : stores)
        ++phaseSize[store.mid(5, 3)];
    qsizetype listed = 0;
    for (const QString &store : stores) {
        const bool byList = phaseSize.value(store.mid(5, 3)) >= 4;
        QVERIFY2(lastRun_.contains(QStringLiteral("SIZE ") + store.mid(5)) != byList,
                 qPrintable(store + QStringLiteral(": ") + log));
        listed += byList ? 1 : 0;
    }
    QVERIFY2(listed > 0, qPrintable(log));
    const qsizetype phasesListed =
        std::count_if(phaseSize.cbegin(), phaseSize.cend(), [](qsizetype n) { return n >= 4; });
    if (vsftpd)
        QCOMPARE(lastRun_.filter(QRegularExpression(QStringLiteral("^LIST"))).size(), phasesListed);
    else
        QCOMPARE(lastRun_.filter(QRegularExpression(QStringLiteral("^MLSD"))).size(), phasesListed + 1);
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
    QSet<QString> all;
    StartServer(vsftpd, PyFtpOptions(), QDate::currentDate(), &all, verbindingen);
    if (QTest::currentTestFailed())
        return;
    const QString site = program_->FilePath(QStringLiteral("site"));

    // The first run: every page, and no dead link.
    QCOMPARE(Run(true), all);
    CheckCommandsPerPage(vsftpd, false);
    QCOMPARE(FilesIn(server_->Remote()), all);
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
    // So is an application page, which nothing in the knowledge base changed.
    QVERIFY(QFile::remove(server_->Remote() + QStringLiteral("appl2.html")));
    QCOMPARE(Run(true), QSet<QString>{QStringLiteral("appl2.html")});
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    if (vsftpd) {  // its listing has no sizes: a copy cut short shows only to a reader
        db_.reset();
        return;
    }
    // Copies cut short on the server by hand, of pages this run would not make otherwise,
    // are made and sent again, and only they.
    const QSet<QString> cut{QStringLiteral("qen4.html"), QStringLiteral("appl3.html")};
    QHash<QString, QByteArray> whole;
    for (const QString &name : cut) {
        whole.insert(name, ReadFileBytes(server_->Remote() + name));
        QVERIFY(QFile::resize(server_->Remote() + name, 100));
    }
    QCOMPARE(Run(true), cut);
    for (const QString &name : cut) {
        QVERIFY2(PageDigest::SamePage(ReadFileBytes(server_->Remote() + name), whole.value(name)), qPrintable(name));
    }
    QCOMPARE(Run(true), QSet<QString>());
    db_.reset();
}

void TstPublishSync::oneSessionRefusingLeavesItsPagesLocal()
{
    // Four sessions; the server refuses every page on the second. The others' pages are
    // published, the refused ones stay local, and the next run completes the site.
    PyFtpOptions options;
    options.refusingSession = 2;
    QSet<QString> all;
    StartServer(false, options, QDate(2000, 1, 1), &all);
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
    QCOMPARE(FilesIn(server_->Remote()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

void TstPublishSync::aHangingSessionLeavesItsPagesToTheOthers_data()
{
    QTest::addColumn<QList<int>>("stalling");
    QTest::addColumn<int>("verbindingen");
    QTest::newRow("the second session") << QList<int>{2} << 4;
    QTest::newRow("the session that lists and proves") << QList<int>{1} << 4;
    QTest::newRow("both of two: the run's own logs on again") << QList<int>{1, 2} << 2;
}

void TstPublishSync::aHangingSessionLeavesItsPagesToTheOthers()
{
    // Sessions stop answering EPSV once they have stored a page. Once its wait runs out a
    // session is taken out and its page goes with another, which also lists in its place; a
    // new log-on takes over when none is left. The run publishes every page.
    QFETCH(QList<int>, stalling);
    QFETCH(int, verbindingen);
    PyFtpOptions options;
    options.stallingSessions = stalling;
    QSet<QString> all;
    StartServer(false, options, QDate(2000, 1, 1), &all, verbindingen);
    if (QTest::currentTestFailed())
        return;
    FtpTimeouts timeouts;
    timeouts.fileMs = 1500;
    timeouts_ = timeouts;
    QCOMPARE(Run(true), all);
    timeouts_.reset();
    QCOMPARE(FilesIn(server_->Remote()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    QCOMPARE(QDir(program_->FilePath(QStringLiteral("site"))).entryList(QDir::Files), QStringList());
    const QByteArray log = ReadFileBytes(program_->FilePath(QStringLiteral("helpqen.LOG")));
    QVERIFY2(log.contains(QStringLiteral("Verbinding %1 van %2 verloren").arg(stalling.first()).arg(verbindingen).toUtf8()),
             log.constData());
    db_.reset();
}

void TstPublishSync::aMissingPageThatAllPagesNeedHoldsThemBack_data()
{
    QTest::addColumn<bool>("modernBefore");
    QTest::addColumn<bool>("zoeken");  // switched on with the change to the modern form
    QTest::addColumn<QString>("refused");
    QTest::newRow("the style sheet of the modern form") << false << false << "qen.css";
    QTest::newRow("the search page their search form opens") << true << true << "zoeken.html";
}

void TstPublishSync::aMissingPageThatAllPagesNeedHoldsThemBack()
{
    // Every page of the site is changed to use a new file that the server refuses. That file
    // goes before the pages, so no page on the server is replaced by one that needs it.
    QFETCH(bool, modernBefore);
    QFETCH(bool, zoeken);
    QFETCH(QString, refused);
    QSet<QString> all;
    StartServer(false, PyFtpOptions(), QDate(2000, 1, 1), &all);
    if (QTest::currentTestFailed())
        return;
    WebsiteSettings website;
    if (modernBefore) {
        website.vorm = PageForm::Modern;
        QVERIFY(StoreWebsiteSettings(*db_, website).ok());
        all << QStringLiteral("qen.css");
    }
    QCOMPARE(Run(true), all);
    website.vorm = PageForm::Modern;
    website.zoeken = zoeken;
    QVERIFY(StoreWebsiteSettings(*db_, website).ok());
    server_->RefuseStoresOf(refused);
    for (const QString &sent : Run(false))  // at most the search index, which links to nothing new
        QVERIFY2(sent.startsWith(QLatin1String("zoekindex/")), qPrintable(sent));
    for (const QString &page : std::as_const(all))
        QVERIFY2(!lastRun_.contains(QStringLiteral("RNTO ") + page), qPrintable(page));
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());

    server_->RefuseStoresOf(QString());
    const QSet<QString> sent = Run(true);
    QVERIFY(sent.contains(refused));
    QVERIFY(sent.contains(all - QSet<QString>{QStringLiteral("qen.css")}));
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

void TstPublishSync::aSessionLostWhileListing_data()
{
    QTest::addColumn<QList<int>>("dropped");  // the listings that lose their session, 1 for the run's first
    QTest::addColumn<bool>("refused");        // ... or that get 550, the session staying
    QTest::addColumn<int>("verbindingen");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("logged");
    QTest::newRow("the proof of the problem pages: another session lists")
        << QList<int>{2} << false << 4 << true << "Verbinding 2 van 4 gaat de grootten na";
    QTest::newRow("the proof, then the other session's: logged on anew")
        << QList<int>{2, 3} << false << 2 << true << "opnieuw aanmelden";
    QTest::newRow("the proof refused: the sizes are asked")
        << QList<int>{2} << true << 4 << true << "";
    QTest::newRow("the first listing: listed again on a new log-on")
        << QList<int>{1} << false << 4 << true << "opnieuw aanmelden";
    QTest::newRow("the first listing, twice: the pages go, the run fails")
        << QList<int>{1, 2} << false << 4 << false << "De map op de server kon niet worden gelezen";
}

void TstPublishSync::aSessionLostWhileListing()
{
    // A published site; then a page lost on the server, a problem deleted behind the
    // program's back and five problems changed. The server drops the session that lists,
    // at a listing of the next run. Four connections.
    QFETCH(QList<int>, dropped);
    QFETCH(bool, refused);
    QFETCH(int, verbindingen);
    QFETCH(bool, published);
    QFETCH(QString, logged);
    QSet<QString> all;
    StartServer(false, PyFtpOptions(), QDate(2000, 1, 1), &all, verbindingen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Run(true), all);
    QVERIFY(QFile::remove(server_->Remote() + QStringLiteral("qen5.html")));
    DeleteOutside(QStringLiteral("ProbleemID = 7"));
    all.remove(QStringLiteral("qen7.html"));
    for (int p : {3, 6, 9, 12, 15})
        db_->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'herzien', Datum = ? WHERE ProbleemID = ?"),
                     {QDate::currentDate(), p});
    const QVariant cutOff = KbRows::Scalar(*db_, QStringLiteral("SELECT Verwerking FROM Instellingen"));
    const qsizetype before = server_->Transcript().filter(QRegularExpression(QStringLiteral("^MLSD"))).size();
    QList<int> numbers;
    for (int n : dropped)
        numbers << int(before) + n;
    server_->DropListings(numbers, refused);

    Run(published);
    const QByteArray log = ReadFileBytes(program_->FilePath(QStringLiteral("helpqen.LOG")));
    QVERIFY2(log.contains(logged.toUtf8()), log.constData());
    if (published) {
        QCOMPARE(FilesIn(server_->Remote()), all);
        QCOMPARE(DeadLinks(server_->Remote()), QStringList());
        QCOMPARE(QDir(program_->FilePath(QStringLiteral("site"))).entryList(QDir::Files), QStringList());
        return;
    }
    QCOMPARE(feedback_.statuses.last(),
             QStringLiteral("De pagina's zijn verzonden, maar de map op de server kon niet worden gelezen (zie helpqen.LOG)"));
    QCOMPARE(KbRows::Scalar(*db_, QStringLiteral("SELECT Verwerking FROM Instellingen")), cutOff);
    for (int p : {3, 6, 9, 12, 15})  // the changed pages went all the same
        QVERIFY(ReadFileBytes(server_->Remote() + QStringLiteral("qen%1.html").arg(p)).contains("herzien"));
    // The next run lists: it sends the lost page and deletes the deleted problem's.
    server_->DropListings({}, false);
    QVERIFY(Run(true).contains(QStringLiteral("qen5.html")));
    QCOMPARE(FilesIn(server_->Remote()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

void TstPublishSync::aFailedPageLeavesNoDeadLink_data()
{
    QTest::addColumn<int>("verbindingen");
    QTest::newRow("4 connections") << 4;
    QTest::newRow("1 connection") << 1;
}

void TstPublishSync::aFailedPageLeavesNoDeadLink()
{
    // The server refuses the page of a new problem. Its application page would link to it,
    // so the server keeps that page's old copy; and a problem deleted meanwhile stays on the
    // server, since an old copy may still link to it. The next run completes the site.
    QFETCH(int, verbindingen);
    QSet<QString> all;
    StartServer(false, PyFtpOptions(), QDate(2000, 1, 1), &all, verbindingen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Run(true), all);
    const int added = KbRows::AddProblem(*db_, 1, QStringLiteral("Probleem nieuw"), QStringLiteral("Uitwerking"),
                                         QStringLiteral("Oplossing"), QDate::currentDate());
    const QString page = QStringLiteral("qen%1.html").arg(added);
    const QString application = QStringLiteral("appl1.html");
    const QByteArray oldApplication = ReadFileBytes(server_->Remote() + application);
    DeleteOutside(QStringLiteral("ProbleemID = 7"));
    const QVariant cutOff = KbRows::Scalar(*db_, QStringLiteral("SELECT Verwerking FROM Instellingen"));
    server_->RefuseStoresOf(page);

    const QSet<QString> sent = Run(false);
    QVERIFY(!sent.isEmpty());  // the page of application 2, without problem 7
    QVERIFY(!sent.contains(page) && !sent.contains(application));
    QCOMPARE(ReadFileBytes(server_->Remote() + application), oldApplication);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    QCOMPARE(deleted_, QSet<QString>());
    QVERIFY(QFile::exists(server_->Remote() + QStringLiteral("qen7.html")));
    QCOMPARE(Published(QStringLiteral("qen7.html")).toInt(), 1);
    const QString site = program_->FilePath(QStringLiteral("site"));
    QVERIFY(QFile::exists(site + QLatin1Char('/') + page) && QFile::exists(site + QLatin1Char('/') + application));
    const QByteArray log = ReadFileBytes(program_->FilePath(QStringLiteral("helpqen.LOG")));
    QVERIFY2(log.contains(QStringLiteral("appl1.html: het zou verwijzen naar %1").arg(page).toUtf8()), log.constData());
    QCOMPARE(KbRows::Scalar(*db_, QStringLiteral("SELECT Verwerking FROM Instellingen")), cutOff);

    server_->RefuseStoresOf(QString());
    const QSet<QString> second = Run(true);
    QVERIFY(second.contains(page) && second.contains(application));
    QCOMPARE(deleted_, QSet<QString>{QStringLiteral("qen7.html")});
    all << page;
    all.remove(QStringLiteral("qen7.html"));
    QCOMPARE(FilesIn(server_->Remote()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

void TstPublishSync::whatAPhaseProvedIsRecordedBeforeTheNext()
{
    // A run killed while it sends the application pages must not send the problem pages
    // again: by the time the first application page goes out, their rows are written.
    PyFtpOptions options;
    options.replyDelayMs = 20;
    QSet<QString> all;
    StartServer(false, options, QDate(2000, 1, 1), &all, 1);
    if (QTest::currentTestFailed())
        return;
    std::optional<QSet<QString>> recordAtFirstApplicationPage;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (recordAtFirstApplicationPage
            || server_->Transcript().filter(QRegularExpression(QStringLiteral("^STOR appl"))).isEmpty())
            return;
        try {
            auto reader = program_->Open();
            auto rows = reader->OpenRecordset(QStringLiteral("SELECT Bestand FROM Gepubliceerd"));
            QSet<QString> names;
            for (; !rows->Eof(); rows->MoveNext())
                names << rows->Value(0).toString();
            recordAtFirstApplicationPage = names;
        } catch (const dao::DaoError &) {
            // the run holds the file just now: the next look reads it
        }
    });
    look.start(10);
    QCOMPARE(Run(true), all);
    look.stop();
    QSet<QString> problemPages;
    for (const QString &name : all)
        if (name.startsWith(QLatin1String("qen")))
            problemPages << name;
    QVERIFY(recordAtFirstApplicationPage.has_value());
    QCOMPARE(*recordAtFirstApplicationPage, problemPages);
    db_.reset();
}

void TstPublishSync::aTimeLineOfAnotherLengthIsNoChange_data()
{
    QTest::addColumn<bool>("vsftpd");
    QTest::newRow("pyftpdlib (sizes listed)") << false;
    QTest::newRow("vsftpd (sizes asked)") << true;
}

void TstPublishSync::aTimeLineOfAnotherLengthIsNoChange()
{
    // The credit line's time is longer or shorter from run to run (10:00 after 9:59, midnight,
    // summer time). Here the server's copies carry a time line one character longer than
    // the pages made now, as an earlier run left them, and the record says so: nothing changed.
    QFETCH(bool, vsftpd);
    QSet<QString> all;
    StartServer(vsftpd, PyFtpOptions(), QDate(2000, 1, 1), &all);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Run(true), all);
    for (const QString &name : std::as_const(all)) {
        QFile file(server_->Remote() + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const qsizetype credit = bytes.indexOf("Automatisch gegenereerd door ");
        QVERIFY2(credit >= 0, qPrintable(name));
        bytes.insert(bytes.indexOf('\n', credit) + 1, '1');
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        db_->Execute(QStringLiteral("UPDATE Gepubliceerd SET Grootte = Grootte + 1 WHERE Bestand = ?"), {name});
    }
    QCOMPARE(Run(true), QSet<QString>());
    db_.reset();
}

// A server that refuses what it seems to offer: the sync still ends with exactly the site,
// no temporary name left, and sends nothing twice.
void TstPublishSync::serverRefusing_data()
{
    QTest::addColumn<bool>("refuseMlsd");
    QTest::addColumn<bool>("refuseRename");
    QTest::addColumn<int>("verbindingen");
    QTest::newRow("MLSD refused though offered, 4 connections") << true << false << 4;
    QTest::newRow("MLSD refused though offered, 1 connection") << true << false << 1;
    QTest::newRow("rename refused, 4 connections") << false << true << 4;
    QTest::newRow("rename refused, 1 connection") << false << true << 1;
}

void TstPublishSync::serverRefusing()
{
    QFETCH(bool, refuseMlsd);
    QFETCH(bool, refuseRename);
    QFETCH(int, verbindingen);
    PyFtpOptions options;
    options.refuseMlsd = refuseMlsd;
    if (refuseRename)
        options.permissions.remove(QLatin1Char('f'));
    QSet<QString> all;
    StartServer(false, options, QDate(2000, 1, 1), &all, verbindingen);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(Run(true), all);
    QCOMPARE(Run(true), QSet<QString>());

    // Pages the server holds are replaced (several at once with several connections).
    QSet<QString> changed{QStringLiteral("appl1.html")};
    for (int p = kApplications; p <= 4 * kApplications; p += kApplications) {
        db_->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = ?, Datum = ? WHERE ProbleemID = ?"),
                     {QStringLiteral("Herzien %1").arg(p), QDate::currentDate(), p});
        changed << QStringLiteral("qen%1.html").arg(p);
    }
    QSet<QString> sent = Run(true);
    sent.remove(QStringLiteral("index.html"));
    QCOMPARE(sent, changed);
    QCOMPARE(FilesIn(server_->Remote()), all);
    for (const QString &name : changed)
        QCOMPARE(ReadFileBytes(server_->Remote() + name).contains("Herzien"), name.startsWith(QLatin1String("qen")));

    QVERIFY(QFile::remove(server_->Remote() + QStringLiteral("qen5.html")));
    QCOMPARE(Run(true), QSet<QString>{QStringLiteral("qen5.html")});
    QCOMPARE(FilesIn(server_->Remote()), all);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

void TstPublishSync::DeleteOutside(const QString &where)
{
    const QString statement = QStringLiteral("DELETE FROM Probleem WHERE ") + where;
    if (TestEngine() == dao::Engine::Postgres) {
        db_->Execute(statement);  // the same statement, from outside the program's removal
        return;
    }
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), program_->KnowledgeBasePath(), statement});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 0);
}

QVariant TstPublishSync::Published(const QString &name)
{
    return KbRows::Scalar(*db_, QStringLiteral("SELECT COUNT(*) FROM Gepubliceerd WHERE Bestand = ?"), {name});
}

void TstPublishSync::whatTheSiteNoLongerMakesLeavesTheServer_data()
{
    QTest::addColumn<bool>("vsftpd");
    QTest::addColumn<bool>("everything");  // the modern form, the search and images
    QTest::newRow("pyftpdlib, classic") << false << false;
    QTest::newRow("pyftpdlib, modern with search and images") << false << true;
    QTest::newRow("vsftpd, modern with search and images") << true << true;
}

void TstPublishSync::whatTheSiteNoLongerMakesLeavesTheServer()
{
    QFETCH(bool, vsftpd);
    QFETCH(bool, everything);
    QSet<QString> all;
    StartServer(vsftpd, PyFtpOptions(), QDate(2000, 1, 1), &all);
    if (QTest::currentTestFailed())
        return;
    QString kept, gone;  // images: one a remaining problem shows, one only a deleted one
    if (everything) {
        WebsiteSettings website(true, false);
        website.vorm = PageForm::Modern;
        QVERIFY(StoreWebsiteSettings(*db_, website).ok());
        const QByteArray png = ImageSamples::Png(12, 8);
        const QByteArray gif = ImageSamples::Gif();
        db_->BeginTrans();
        const int keptId = kb::StoreImage(*db_, *kb::ImageFromBytes(png, QString()), 0);
        const int goneId = kb::StoreImage(*db_, *kb::ImageFromBytes(gif, QString()), 0);
        db_->CommitTrans();
        kept = kb::ImageFileName(keptId, kb::ImageKind::Png);
        gone = kb::ImageFileName(goneId, kb::ImageKind::Gif);
        db_->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = ? WHERE ProbleemID = 1"),
                     {kb::ImageTag(keptId, *kb::ImageFromBytes(png, QString()), QStringLiteral("scherm"))});
        db_->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = ? WHERE ProbleemID = 2"),
                     {kb::ImageTag(goneId, *kb::ImageFromBytes(gif, QString()), QStringLiteral("melding"))});
    }
    // The organisation's own files in the same directory.
    QVERIFY(QDir(server_->Remote()).mkpath(QStringLiteral("huisstijl")));
    for (const QString &own : {QStringLiteral("eigen.html"), QStringLiteral("huisstijl/logo.png")}) {
        QFile file(server_->Remote() + own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>van de organisatie</p>");
    }
    const QSet<QString> own{QStringLiteral("eigen.html"), QStringLiteral("huisstijl/logo.png")};

    QVERIFY(!Run(true).isEmpty());
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    QCOMPARE(FilesIn(server_->Remote()) - ReachedFiles(server_->Remote()), own);
    if (everything) {
        const QSet<QString> reached = ReachedFiles(server_->Remote());
        QVERIFY2(reached.contains({kept, gone, QStringLiteral("zoeken.html"),
                                   QStringLiteral("qen.css"), QStringLiteral("zoekindex/t-0.js")}),
                 qPrintable(QStringList(reached.begin(), reached.end()).join(u' ')));
        // An image deleted on the server by hand is sent again, and only that.
        QVERIFY(QFile::remove(server_->Remote() + kept));
        QCOMPARE(Run(true), QSet<QString>{kept});
        QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    }

    // One problem of application 2, and every problem of application 3 (2, 5, ... 29),
    // deleted by another program; the application itself stays, without problems.
    DeleteOutside(QStringLiteral("ProbleemID = 4 OR ApplicatieID = 3"));
    QSet<QString> lost{QStringLiteral("qen4.html"), QStringLiteral("appl3.html")};
    for (int p = 2; p <= kProblems; p += kApplications)
        lost << QStringLiteral("qen%1.html").arg(p);
    if (everything)
        lost << gone;
    Run(true);
    QVERIFY2(deleted_.contains(lost), qPrintable(QStringList(deleted_.begin(), deleted_.end()).join(u' ')));
    const QSet<QString> onServer = FilesIn(server_->Remote());
    QCOMPARE(onServer & lost, QSet<QString>());
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    // Exactly the site, and the organisation's files untouched: an older search index's
    // parts went too.
    QCOMPARE(onServer - ReachedFiles(server_->Remote()), own);
    for (const QString &name : lost)
        QCOMPARE(Published(name).toInt(), 0);
    QCOMPARE(Published(QStringLiteral("qen1.html")).toInt(), 1);

    // The next run finds nothing to do; the index still leaves the emptied application out.
    QCOMPARE(Run(true), QSet<QString>());
    QCOMPARE(deleted_, QSet<QString>());
    QCOMPARE(FilesIn(server_->Remote()), onServer);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());

    if (everything) {
        // Every solution reworded: the search index is built anew, and the parts of the old
        // one that the new one does not use leave too.
        db_->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'Zebra', Datum = ?"), {QDate::currentDate()});
        Run(true);
        const QStringList parts = QStringList(deleted_.begin(), deleted_.end()).filter(QStringLiteral("zoekindex/w-"));
        QVERIFY2(!parts.isEmpty(), qPrintable(QStringList(deleted_.begin(), deleted_.end()).join(u' ')));
        QCOMPARE(DeadLinks(server_->Remote()), QStringList());
        QCOMPARE(FilesIn(server_->Remote()) - ReachedFiles(server_->Remote()), own);
    }
    db_.reset();
}

void TstPublishSync::aRefusedDeletionFailsTheRun()
{
    // A server that may not delete: the page stays on the server and on the record, and the
    // run fails, so that the next one tries again.
    PyFtpOptions options;
    options.permissions = QStringLiteral("elrafmwMT");
    QSet<QString> all;
    StartServer(false, options, QDate(2000, 1, 1), &all);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Run(true), all);
    DeleteOutside(QStringLiteral("ProbleemID = 7"));
    const QVariant cutOff = KbRows::Scalar(*db_, QStringLiteral("SELECT Verwerking FROM Instellingen"));
    Run(false);
    QCOMPARE(deleted_, QSet<QString>{QStringLiteral("qen7.html")});
    QVERIFY(QFile::exists(server_->Remote() + QStringLiteral("qen7.html")));
    QCOMPARE(Published(QStringLiteral("qen7.html")).toInt(), 1);
    QVERIFY2(feedback_.statuses.last().contains(QStringLiteral("oude pagina's niet verwijderd")),
             qPrintable(feedback_.statuses.last()));
    QCOMPARE(KbRows::Scalar(*db_, QStringLiteral("SELECT Verwerking FROM Instellingen")), cutOff);
    QCOMPARE(DeadLinks(server_->Remote()), QStringList());
    db_.reset();
}

QTEST_GUILESS_MAIN(TstPublishSync)
#include "tst_publish_sync.moc"
