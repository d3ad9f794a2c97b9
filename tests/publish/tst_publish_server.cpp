// Publishing against a real FTP server (pyftpdlib on 127.0.0.1).
#include "tests/publish/PublishFixture.h"
#include "tests/publish/PyFtpServer.h"
#include "kb/Schema.h"
#include "settings/ConnectionSettings.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Runs the publisher against a live FTP server and judges it from three sides: the bytes that
// arrive on the server, the local pages that remain, and the exact commands the server logged.
// Each data row gets a fresh server and fixture from init(), so a transcript starts empty and can
// be compared whole. A test fills the fixture's pages and run values, calls PublishSite, then
// reads feedback, log and transcript. Two tests start a second server of their own, because they
// need options that are fixed when the server is constructed.
const QString kUser = QStringLiteral("helpdesk");
const QString kPassword = QStringLiteral("geheim42");

// Pages stored in active mode, phase by phase. pyftpdlib lists sizes (MLSD): one listing
// after a phase's stores proves them all, with no SIZE per page; a phase of fewer pages
// than the listing's three round trips is proven by a SIZE after each.
QStringList Stores(const QList<QStringList> &phases)
{
    // Builds the expected part of a transcript. A phase of three names gives nine lines (PORT,
    // STOR, SIZE for each); a phase of four gives ten: four PORT and STOR pairs, then PORT and
    // MLSD. Stores of separate phases can be joined with +, since no state passes from one phase
    // to the next.
    QStringList lines;
    for (const QStringList &phase : phases) {
        const bool listed = phase.size() >= 4;
        for (const QString &name : phase) {
            // Active mode opens a new data port for each transfer, so the last numbers of PORT
            // differ from run to run. The star has to match what WithoutPortNumbers leaves in the
            // server's log.
            lines << QStringLiteral("PORT 127,0,0,1,*") << QStringLiteral("STOR ") + name;
            if (!listed)
                lines << QStringLiteral("SIZE ") + name;
        }
        if (listed)
            lines << QStringLiteral("PORT 127,0,0,1,*") << QStringLiteral("MLSD");
    }
    return lines;
}

}  // namespace

// Qt Test runs the private slots in declared order, with init() and cleanup() around every data
// row. A slot ending in _data supplies the rows for the slot of the same name, so the two names
// must stay in step.
class TstPublishServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void publishesEveryPageByteForByte();
    void secondRunSwitchesTypeBackAndForth();
    void wrongPasswordFailsAtOnce();
    void unreadablePageFailsAloneAndStays();
    void passwordPrompt_data();
    void passwordPrompt();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void foldersAndDeletions();
    void probeStoresAndDeletesOneFile_data();
    void probeStoresAndDeletesOneFile();
    void connectionFromKnowledgeBase_data();
    void connectionFromKnowledgeBase();

private:
    // Declared before fx_, so that it is destroyed after it even without cleanup(): members go in
    // reverse order, and the publisher in the fixture is a client of this server.
    std::unique_ptr<PyFtpServer> server_;
    std::unique_ptr<PublishFixture> fx_;
};

void TstPublishServer::init()
{
    server_ = std::make_unique<PyFtpServer>(kUser, kPassword);
    QString error;
    // QVERIFY2 only leaves init(), but Qt Test then skips the test function, so no test goes on
    // with a server that did not start.
    QVERIFY2(server_->Start(&error), qPrintable(error));
    // The runs change to /www/, and the server answers 550 for a directory that does not exist.
    QVERIFY(QDir(server_->Root()).mkpath(QStringLiteral("www")));
    fx_ = std::make_unique<PublishFixture>();
    fx_->runValues.strFtpHost = server_->HostSetting();
    FtpTimeouts timeouts;
    timeouts.logOnMs = 60000;  // a failure must come from the server's answer, not from a clock
    timeouts.fileMs = 20000;
    fx_->publisher.SetTimeouts(timeouts);
}

void TstPublishServer::cleanup()
{
    // The client goes first, while the server it may still be connected to is running.
    fx_.reset();
    server_.reset();
}

void TstPublishServer::publishesEveryPageByteForByte()
{
    fx_->AddPage(QStringLiteral("qen7.html"), 70000);  // three blocks: 32000, 32000, 6000
    fx_->AddPage(QStringLiteral("appl3.html"), 2345);
    // The sizes cover the edges of the 32000-byte blocks: nothing to send at all here, and below
    // exactly two full blocks with no shorter one to mark the end. An empty page must still arrive
    // as an empty file.
    fx_->AddPage(QStringLiteral("leeg.html"), 0);
    fx_->AddPage(QStringLiteral("index.html"), 64000);

    QVERIFY(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback));

    // A page counts as published only when both halves hold: the server has the same bytes, and
    // the local copy is gone.
    for (auto it = fx_->pages.cbegin(); it != fx_->pages.cend(); ++it) {
        QCOMPARE(ReadFileBytes(server_->Root() + QStringLiteral("/www/") + it.key()), it.value());
        QVERIFY2(!fx_->LocalExists(it.key()), qPrintable(it.key()));
    }
    const QString dir = fx_->runValues.strHtmlDir;
    // The numbers are the page's index and the last index, both counted from 0: four pages give
    // 0->3 up to 3->3. The order is that of the upload list, not that of the page names.
    QCOMPARE(fx_->feedback.statuses,
             (QStringList{dir + "qen7.html (0->3)", dir + "appl3.html (1->3)", dir + "leeg.html (2->3)",
                          dir + "index.html (3->3)", "Ready"}));
    QVERIFY(!fx_->feedback.busyNow);
    // PublishSite writes back into the run values: afterwards the directory has the form that was
    // sent with CWD.
    QCOMPARE(fx_->runValues.strFtpDir, QStringLiteral("/www/"));
    // The server logs on its own time, so the last commands may show up shortly after PublishSite
    // returns. QTRY_COMPARE keeps looking until the log matches or its time runs out.
    QTRY_COMPARE(WithoutPortNumbers(server_->Transcript()),
                 QStringList({"USER helpdesk", "PASS ***", "FEAT", "CWD /www/", "TYPE I"})
                     + Stores({{"qen7.html"}, {"appl3.html"}, {"leeg.html"}, {"index.html"}}) + QStringList{"QUIT"});
    QVERIFY(!fx_->Log().contains(kPassword));
}

void TstPublishServer::secondRunSwitchesTypeBackAndForth()
{
    fx_->AddPage(QStringLiteral("qen1.html"), 3000);
    QVERIFY(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback));

    // The next run of the same program, straight after: the generator lists new pages.
    fx_->runValues.astrUploadFiles.clear();
    // The first run left /www/ here, so the backslash form is set again to have it converted a
    // second time. The upload list had to be emptied too: qen1.html is no longer on disk and would
    // fail as unreadable.
    fx_->runValues.strFtpDir = QStringLiteral("\\www\\");
    fx_->AddPage(QStringLiteral("qen2.html"), 5000);
    fx_->AddPage(QStringLiteral("index.html"), 800);
    QVERIFY2(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback), qPrintable(fx_->publisher.LastMessage()));

    const QStringList logOn = {"USER helpdesk", "PASS ***", "FEAT"};
    const QStringList expected = logOn + QStringList{"CWD /www/", "TYPE I"} + Stores({{"qen1.html"}})
                                 + QStringList{"QUIT"} + logOn + QStringList{"TYPE A", "CWD /www/", "TYPE I"}
                                 + Stores({{"qen2.html"}, {"index.html"}}) + QStringList{"QUIT"};
    QTRY_COMPARE(WithoutPortNumbers(server_->Transcript()), expected);
    QCOMPARE(ReadFileBytes(server_->Root() + "/www/qen2.html"), fx_->pages.value("qen2.html"));
    QCOMPARE(fx_->feedback.statuses.last(), QStringLiteral("Ready"));
}

void TstPublishServer::wrongPasswordFailsAtOnce()
{
    fx_->runValues.strFtpPassword = QStringLiteral("fout-wachtwoord");
    fx_->AddPage(QStringLiteral("qen1.html"), 1000);

    QVERIFY(!fx_->publisher.PublishSite(fx_->runValues, fx_->feedback));

    // The whole list is compared, so no page status and no "Ready" may appear besides the refusal.
    QCOMPARE(fx_->feedback.statuses, QStringList{"Login failure: 530 Authentication failed."});
    // The server's refusal ended the log-on, not the 60-second clock.
    QVERIFY2(fx_->publisher.LastMessage().contains(QStringLiteral("530")), qPrintable(fx_->publisher.LastMessage()));
    // A page that was not sent must stay on disk, or a later run would have nothing to send.
    QVERIFY(fx_->LocalExists(QStringLiteral("qen1.html")));
    // Nothing may follow the refused PASS. The 530 was the answer to it, so both commands have
    // reached the server by now and no polling is needed.
    QCOMPARE(server_->Transcript(), (QStringList{"USER helpdesk", "PASS ***"}));
    QVERIFY(fx_->Log().contains(QStringLiteral("Login failure")));
    QVERIFY(!fx_->Log().contains(QStringLiteral("fout-wachtwoord")));
    QVERIFY(!fx_->feedback.busyNow);
}

void TstPublishServer::unreadablePageFailsAloneAndStays()
{
    fx_->AddPage(QStringLiteral("qen1.html"), 4000);
    // Put straight into the list instead of through AddPage, which would also write the file. It
    // stands between two good pages to show that the run carries on after a failure.
    fx_->runValues.astrUploadFiles << QStringLiteral("qen2.html");  // listed, but not on disk
    fx_->AddPage(QStringLiteral("index.html"), 900);

    // One failed page makes the whole run return false, although the other two are published and
    // their local copies removed.
    QVERIFY(!fx_->publisher.PublishSite(fx_->runValues, fx_->feedback));

    QCOMPARE(ReadFileBytes(server_->Root() + "/www/qen1.html"), fx_->pages.value("qen1.html"));
    QCOMPARE(ReadFileBytes(server_->Root() + "/www/index.html"), fx_->pages.value("index.html"));
    QVERIFY(!QFile::exists(server_->Root() + "/www/qen2.html"));
    QVERIFY(!fx_->LocalExists(QStringLiteral("qen1.html")));
    QVERIFY(!fx_->LocalExists(QStringLiteral("index.html")));
    // The count is of failed pages against all listed ones: qen2.html out of qen1, qen2 and index
    // gives 1 of 3.
    QCOMPARE(fx_->feedback.statuses.last(), QStringLiteral("1 van 3 pagina's niet gepubliceerd (zie helpqen.LOG)"));
    QVERIFY(fx_->Log().contains(QStringLiteral("Niet gepubliceerd: qen2.html: ")));
    QVERIFY(fx_->Log().contains(QStringLiteral("kan niet worden geopend")));
    // No STOR for the page that could not be read: the server gets no empty page.
    QTRY_COMPARE(WithoutPortNumbers(server_->Transcript()),
                 QStringList({"USER helpdesk", "PASS ***", "FEAT", "CWD /www/", "TYPE I"}) + Stores({{"qen1.html"}})
                     + Stores({{"index.html"}}) + QStringList{"QUIT"});
}

void TstPublishServer::passwordPrompt_data()
{
    // Tells apart two cases that both lack a password: nobody can be asked, or somebody was asked
    // and gave nothing.
    QTest::addColumn<bool>("nobodyToAsk");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QStringList>("transcript");
    QTest::newRow("typed") << false << kPassword << true
                           << (QStringList({"USER helpdesk", "PASS ***", "FEAT", "CWD /www/", "TYPE I"})
                               + Stores({{"qen1.html"}}) + QStringList{"QUIT"});
    // A cancelled prompt yields an empty password, which is still sent: the server's 530 ends the
    // run, not the publisher itself.
    QTest::newRow("cancelled") << false << QString() << false << QStringList{"USER helpdesk", "PASS ***"};
    // Without anybody to ask, the run stops before it connects, hence the empty transcript.
    QTest::newRow("headless run") << true << QString() << false << QStringList{};
}

void TstPublishServer::passwordPrompt()
{
    QFETCH(bool, nobodyToAsk);
    QFETCH(QString, answer);
    QFETCH(bool, published);
    QFETCH(QStringList, transcript);
    fx_->runValues.strFtpPassword.clear();
    // nullopt stands for no one to ask; an optional holding an empty string is an answer. Passing
    // the empty string in both cases would turn the headless row into the cancelled one.
    fx_->feedback.passwordAnswer = nobodyToAsk ? std::nullopt : std::optional<QString>(answer);
    fx_->AddPage(QStringLiteral("qen1.html"), 1000);

    QCOMPARE(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback), published);

    // One question per run, also when the answer is refused: the publisher does not ask again
    // after a 530.
    QCOMPARE(fx_->feedback.prompts, QStringList{"Password?"});
    QCOMPARE(fx_->LocalExists(QStringLiteral("qen1.html")), !published);
    if (nobodyToAsk) {
        QCOMPARE(fx_->feedback.statuses.size(), 1);
        QVERIFY(fx_->feedback.statuses.first().contains(QStringLiteral("wachtwoord")));
        QCOMPARE(fx_->publisher.LastMessage(), fx_->feedback.statuses.first());
    } else {
        // The answer is kept in the run values, whether or not the server accepted it.
        QCOMPARE(fx_->runValues.strFtpPassword, answer);
        QCOMPARE(fx_->feedback.statuses.last(),
                 published ? QStringLiteral("Ready") : QStringLiteral("Login failure: 530 Authentication failed."));
    }
    QTRY_COMPARE(WithoutPortNumbers(server_->Transcript()), transcript);
}

void TstPublishServer::refusedBeforeAnythingIsSent_data()
{
    // "field" selects the run value to spoil, "value" is what goes into it, and "named" is the
    // word the message must contain, so that the user can tell which setting is wrong.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    // A line break ends an FTP command. Sent as it stands, this directory would become a CWD
    // followed by a DELE of index.html.
    QTest::newRow("directory") << "dir" << "\\www\r\nDELE index.html\\" << "FTP-directory";
    QTest::newRow("user") << "user" << "helpdesk\nSITE x" << "gebruikersnaam";
    QTest::newRow("password") << "password" << "geheim\r\nRMD www" << "wachtwoord";
    QTest::newRow("file name") << "file" << "qen1.html\r\nDELE x" << "bestandsnaam";
    QTest::newRow("file outside the directory") << "file" << "../dezizor.mdb" << "bestandsnaam";
    QTest::newRow("absolute file name") << "file" << "/etc/passwd" << "bestandsnaam";
    // One folder level is accepted, as foldersAndDeletions() shows with zoekindex/part-aa.js; a
    // second level is not.
    QTest::newRow("two folders deep") << "file" << "a/b/c.js" << "bestandsnaam";
    QTest::newRow("deletion outside the directory") << "delete" << "../index.html" << "bestandsnaam";
    QTest::newRow("deletion with a backslash") << "delete" << "..\\index.html" << "bestandsnaam";
}

void TstPublishServer::refusedBeforeAnythingIsSent()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, named);
    // A good page is listed as well, to show that one bad value stops the whole run and not just
    // its own entry.
    fx_->AddPage(QStringLiteral("qen1.html"), 1000);
    if (field == "dir")
        fx_->runValues.strFtpDir = value;
    else if (field == "user")
        fx_->runValues.strFtpUser = value;
    else if (field == "password")
        fx_->runValues.strFtpPassword = value;
    else if (field == "delete")
        fx_->runValues.astrDeleteFiles << value;
    else
        fx_->runValues.astrUploadFiles << value;

    QVERIFY(!fx_->publisher.PublishSite(fx_->runValues, fx_->feedback));

    QCOMPARE(fx_->feedback.statuses.size(), 1);
    QVERIFY2(fx_->feedback.statuses.first().contains(named), qPrintable(fx_->feedback.statuses.first()));
    QVERIFY(fx_->LocalExists(QStringLiteral("qen1.html")));
    // An empty transcript matches at once, so polling would prove nothing here. The fixed wait
    // gives a command that was sent after all the time to reach the log.
    QTest::qWait(200);
    QCOMPARE(server_->Transcript(), QStringList{});
    if (field == "password")
        QVERIFY(!fx_->Log().contains(QStringLiteral("geheim")));
}

void TstPublishServer::foldersAndDeletions()
{
    const QString www = server_->Root() + QStringLiteral("/www/");
    // Both old pages are on the server, but only qen7.html will be on the deletion list; qen8.html
    // must survive, since the publisher deletes just what it is told to.
    for (const QString &old : {QStringLiteral("qen7.html"), QStringLiteral("qen8.html")}) {
        QFile page(www + old);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("oud");
    }
    // The local folder has to exist before pages are written into it. The folder on the server is
    // left to the publisher.
    QVERIFY(QDir(fx_->runValues.strHtmlDir).mkpath(QStringLiteral("zoekindex")));
    fx_->AddPage(QStringLiteral("zoekindex/part-aa.js"), 45000);
    fx_->AddPage(QStringLiteral("zoekindex/part-ab.js"), 300);
    fx_->AddPage(QStringLiteral("index.html"), 900);
    fx_->runValues.astrDeleteFiles = QStringList{"qen7.html", "qen9.html"};  // qen9.html was never there

    QVERIFY2(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback), qPrintable(fx_->publisher.LastMessage()));

    for (auto it = fx_->pages.cbegin(); it != fx_->pages.cend(); ++it)
        QCOMPARE(ReadFileBytes(www + it.key()), it.value());
    // A page that was already absent counts as deleted: the aim is that the server does not have
    // it. Otherwise qen9.html would stay on the list run after run.
    QCOMPARE(fx_->runValues.astrDeletedFiles, (QStringList{"qen7.html", "qen9.html"}));
    QVERIFY(!QFile::exists(www + QStringLiteral("qen7.html")));
    QVERIFY(QFile::exists(www + QStringLiteral("qen8.html")));
    QCOMPARE(fx_->feedback.statuses.last(), QStringLiteral("Ready"));

    // The next run finds the folder there already.
    fx_->runValues.astrUploadFiles.clear();
    fx_->runValues.strFtpDir = QStringLiteral("\\www\\");
    fx_->AddPage(QStringLiteral("zoekindex/part-ac.js"), 7000);
    fx_->runValues.astrDeleteFiles = QStringList{"zoekindex/part-aa.js"};
    QVERIFY2(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback), qPrintable(fx_->publisher.LastMessage()));
    QCOMPARE(ReadFileBytes(www + QStringLiteral("zoekindex/part-ac.js")), fx_->pages.value("zoekindex/part-ac.js"));
    QVERIFY(!QFile::exists(www + QStringLiteral("zoekindex/part-aa.js")));
    // The list holds this run's deletions only; the two names of the first run are gone from it.
    QCOMPARE(fx_->runValues.astrDeletedFiles, QStringList{"zoekindex/part-aa.js"});
    // MKD goes out once per run, not once per page: the first run stores two files in the folder.
    // The second run sends it again, and the server's refusal of an existing folder does not fail
    // the run.
    QTRY_VERIFY(server_->Transcript().count(QStringLiteral("MKD zoekindex")) == 2);
}

// What a connection test does with the client itself: log on, change directory, store a
// small file and delete it again, and learn where it stopped when it could not.
void TstPublishServer::probeStoresAndDeletesOneFile_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("refuseActive");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<int>("failedAt");  // modFTP::Control; Idle: everything worked
    QTest::addColumn<int>("code");      // the reply that ended the failed step
    QTest::newRow("works, active") << kPassword << "/www/" << false << false << int(modFTP::Control::Idle) << 250;
    // The server refuses active mode here, so the row can only succeed if no PORT is used. The
    // last row has the same server with active mode and stops at Port.
    QTest::newRow("works, passive") << kPassword << "/www/" << true << true << int(modFTP::Control::Idle) << 250;
    QTest::newRow("wrong password") << "fout" << "/www/" << false << false << int(modFTP::Control::Pass) << 530;
    QTest::newRow("no such directory") << kPassword << "/nergens/" << false << false << int(modFTP::Control::Command)
                                       << 550;
    QTest::newRow("active mode refused") << kPassword << "/www/" << true << false << int(modFTP::Control::Port) << 500;
}

void TstPublishServer::probeStoresAndDeletesOneFile()
{
    QFETCH(QString, password);
    QFETCH(QString, directory);
    QFETCH(bool, refuseActive);
    QFETCH(bool, passive);
    QFETCH(int, failedAt);
    QFETCH(int, code);
    PyFtpOptions options;
    options.refuseActive = refuseActive;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));
    // Writes the local file and returns its bytes for the comparison below. The upload list plays
    // no part, as this test drives the client without PublishSite.
    const QByteArray probe = fx_->AddPage(QStringLiteral("helpqen-probe.txt"), 64);
    modFTP &ftp = fx_->publisher.FTP();
    ConnectionSettings settings;
    settings.mode = passive ? ConnectionSettings::Mode::Passief : ConnectionSettings::Mode::Actief;
    ftp.SetConnectionSettings(settings);

    // Stops at the first step that fails and sends nothing more, so the client's reply code and
    // FailedAt() still describe that step afterwards. SendCommand only starts a command;
    // WaitForOutcome has to follow before the next one.
    auto run = [&]() -> bool {
        if (!ftp.LogOnServer(server.HostSetting(), kUser, password, 20000, fx_->feedback))
            return false;
        if (!ftp.SendCommand(QStringLiteral("CWD ") + directory, false) || ftp.WaitForOutcome() != modFTP::Outcome::Succeeded)
            return false;
        if (!ftp.SendCommand(QStringLiteral("STOR helpqen-probe.txt"), true, fx_->HtmlPath(QStringLiteral("helpqen-probe.txt")))
            || ftp.WaitForOutcome() != modFTP::Outcome::Succeeded)
            return false;
        if (ReadFileBytes(server.Root() + QStringLiteral("/www/helpqen-probe.txt")) != probe)
            return false;
        // Passing the type now in force avoids a TYPE command, which a deletion does not need.
        return ftp.SendCommand(QStringLiteral("DELE helpqen-probe.txt"), ftp.blnTypeImage)
               && ftp.WaitForOutcome() == modFTP::Outcome::Succeeded;
    };
    const bool worked = run();
    // A failed log-on has its text in LastLogOnError(); once logged in, the outcome of the last
    // command tells what happened.
    const QString text = worked ? ftp.OutcomeText() : (ftp.blnLoggedIn ? ftp.OutcomeText() : ftp.LastLogOnError());
    // Read before the log-off, which talks to the server again and could replace the reply. For a
    // successful run this is the 250 that answered DELE.
    const int replyCode = ftp.ReplyCode();
    const modFTP::Control stoppedAt = ftp.FailedAt();
    fx_->publisher.LogOffServer(fx_->feedback, QString());

    QCOMPARE(worked, failedAt == int(modFTP::Control::Idle));
    QCOMPARE(replyCode, code);
    QVERIFY2(text.startsWith(QString::number(code)), qPrintable(text));
    // FailedAt() is compared only after a failure.
    if (!worked)
        QCOMPARE(int(stoppedAt), failedAt);
    // Holds for every row: a run that worked has deleted the file, and one that stopped did so
    // before storing it.
    QVERIFY(!QFile::exists(server.Root() + QStringLiteral("/www/helpqen-probe.txt")));
    QVERIFY(!text.contains(kPassword));
}

void TstPublishServer::connectionFromKnowledgeBase_data()
{
    QTest::addColumn<QString>("modus");  // the stored mode; empty: no Verbinding table
    QTest::addColumn<bool>("refuseActive");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("dataCommand");  // what opened the data connection; empty: nothing sent
    QTest::newRow("no table: active, as always") << "" << false << true << "PORT";
    QTest::newRow("actief") << "actief" << false << true << "PORT";
    QTest::newRow("passief") << "passief" << false << true << "EPSV";
    QTest::newRow("actief, server cannot reach us") << "actief" << true << false << "PORT";
    QTest::newRow("passief, server cannot reach us") << "passief" << true << true << "EPSV";
    // An unknown mode is an error and not a reason to fall back on active: the run ends before it
    // connects.
    QTest::newRow("a stored word the program does not know") << "half" << false << false << "";
}

void TstPublishServer::connectionFromKnowledgeBase()
{
    QFETCH(QString, modus);
    QFETCH(bool, refuseActive);
    QFETCH(bool, published);
    QFETCH(QString, dataCommand);
    PyFtpOptions options;
    options.refuseActive = refuseActive;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));
    // Replaces the address of the server from init(), which gets no commands in this test.
    fx_->runValues.strFtpHost = server.HostSetting();
    fx_->AddPage(QStringLiteral("qen1.html"), 40000);
    // Declared before the database, so that the database is closed before its directory is cleaned
    // up.
    TempProgramDir kbDir;
    std::unique_ptr<dao::Database> db = kbDir.Open();
    if (!modus.isEmpty()) {
        // The table is an addition to the knowledge base and must be made before the INSERT. The
        // row without a mode skips both, which gives a knowledge base with no connection settings
        // at all.
        kb::EnsureAddition(*db, kb::Addition::Verbinding);
        db->Execute(QStringLiteral("INSERT INTO Verbinding (modus, beveiliging, vingerafdruk) VALUES (?, 'geen', '')"),
                    {modus});
    }

    // Has to come before PublishSite, which then takes its connection mode from this knowledge
    // base.
    fx_->publisher.UseKnowledgeBase(*db);
    QCOMPARE(fx_->publisher.PublishSite(fx_->runValues, fx_->feedback), published);

    QCOMPARE(fx_->LocalExists(QStringLiteral("qen1.html")), !published);
    if (dataCommand.isEmpty()) {
        QVERIFY2(fx_->publisher.LastMessage().contains(QStringLiteral("Verbinding")),
                 qPrintable(fx_->publisher.LastMessage()));
        QTest::qWait(200);
        QCOMPARE(server.Transcript(), QStringList{});
        return;
    }
    if (published)
        QCOMPARE(ReadFileBytes(server.Root() + "/www/qen1.html"), fx_->pages.value("qen1.html"));
    // QUIT is the last command of a run, so once it is logged the transcript is complete. The
    // checks below can then work on one copy without polling.
    QTRY_VERIFY(server.Transcript().contains(QStringLiteral("QUIT")));
    const QStringList transcript = WithoutPortNumbers(server.Transcript());
    if (modus.isEmpty()) {  // no Verbinding row: the page under its own name
        QCOMPARE(transcript, (QStringList{"USER helpdesk", "PASS ***", "FEAT", "CWD /www/", "TYPE I", "PORT 127,0,0,1,*",
                                          "STOR qen1.html", "SIZE qen1.html", "QUIT"}));
        return;
    }
    // With a Verbinding row the run first lists the directory (for pages a stopped run left
    // under their temporary names), over a data connection of the chosen mode.
    QCOMPARE(transcript.mid(0, 4), (QStringList{"USER helpdesk", "PASS ***", "FEAT", "CWD /www/"}));
    // The fifth command opens the data connection for the listing. Comparing only its start covers
    // both PORT with an address and EPSV; a refused PORT is in the log as well.
    QVERIFY2(transcript.at(4).startsWith(dataCommand), qPrintable(transcript.join(" / ")));
    QVERIFY2(transcript.contains(QStringLiteral("TYPE I")), qPrintable(transcript.join(" / ")));
    // The listing lacks qen1.html: it goes up under its own name, with no rename.
    if (published)
        QVERIFY2(transcript.contains(QStringLiteral("STOR qen1.html")) && transcript.filter(QStringLiteral("RN")).isEmpty(),
                 qPrintable(transcript.join(" / ")));
    if (!published)
        QVERIFY(fx_->Log().contains(QStringLiteral("qen1.html: 500 Active mode is not available here.")));
}

// Supplies main() with a QCoreApplication, so there is an event loop but no display is needed. The
// include below brings in the moc output, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TstPublishServer)
#include "tst_publish_server.moc"
