// Whole generation runs publishing to vsftpd: passive only, plain and FTPS with TLS session
// reuse required on every data connection, as many hosts run it. What reached the server,
// what stayed local and the cut-off are compared.
#include "publish/modHelpQEN.h"
#include "settings/ConnectionSettings.h"
#include "site/GenerateWebSite.h"
#include "tests/publish/TestCertificates.h"
#include "tests/publish/VsftpdServer.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QtTest>

namespace {

// Lies far before today, the date the problems get, so they count as changed. It also shows
// whether a run moved the cut-off: a failed one must leave exactly this date.
const QDate kOldCutOff(2000, 1, 1);

}  // namespace

// Each row is a whole run from database to server. The certificates are made once and shared,
// while the server, program directory and database are new for each row.
class TstPublishVsftpd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void generationRun_data();
    void generationRun();

private:
    TestCertificates certificates_;
};

// Set for the whole process: the certificate the CA signed is accepted in each FTPS row, and the
// self-signed one has nothing to vouch for it.
void TstPublishVsftpd::initTestCase()
{
    QString error;
    QVERIFY2(certificates_.Make(&error), qPrintable(error));
    qputenv("SSL_CERT_FILE", certificates_.CaFile().toLocal8Bit());
}

void TstPublishVsftpd::generationRun_data()
{
    QTest::addColumn<bool>("serverTls");
    QTest::addColumn<bool>("selfSigned");  // the server's certificate; otherwise one the CA signed
    QTest::addColumn<QString>("modus");
    QTest::addColumn<QString>("beveiliging");
    QTest::addColumn<int>("problems");
    QTest::addColumn<bool>("published");
    QTest::addColumn<int>("pageKib");  // 0: pages of a few KiB
    QTest::addColumn<bool>("serverActive");  // the server takes PORT too

    QTest::newRow("passive, plain") << false << false << "passief" << "geen" << 12 << true << 0 << false;
    // Many transfers: every data connection must resume the session, not most of them.
    QTest::newRow("passive, FTPS, session reuse required") << true << false << "passief" << "ftps" << 40 << true << 0 << false;
    // The log-on can succeed here; it is the data connection that cannot be made, so the pages
    // must stay local and the cut-off must not move.
    QTest::newRow("active to a passive-only server") << false << false << "actief" << "geen" << 3 << false << 0 << false;
    // The server connects back; a page goes out as soon as its STOR has.
    QTest::newRow("active, plain") << false << false << "actief" << "geen" << 12 << true << 0 << true;
    QTest::newRow("plain to a server that wants encryption") << true << false << "passief" << "geen" << 3 << false << 0 << false;
    QTest::newRow("FTPS, certificate not trusted") << true << true << "passief" << "ftps" << 3 << false << 0 << false;
    // Pages larger than the socket buffers take: the data connection is closed while much of
    // the page still waits to go out, and the server's session ticket arrives after that.
    QTest::newRow("passive, FTPS, large pages") << true << false << "passief" << "ftps" << 6 << true << 1024 << false;
    QTest::newRow("passive, plain, large pages") << false << false << "passief" << "geen" << 3 << true << 1024 << false;
    QTest::newRow("active, plain, large pages") << false << false << "actief" << "geen" << 3 << true << 1024 << true;
}

// Fills a knowledge base, generates and publishes in one call, then compares three places: the
// server's folder, the local site folder and the stored cut-off.
void TstPublishVsftpd::generationRun()
{
    QFETCH(bool, serverTls);
    QFETCH(bool, selfSigned);
    QFETCH(QString, modus);
    QFETCH(QString, beveiliging);
    QFETCH(int, problems);
    QFETCH(bool, published);
    QFETCH(int, pageKib);
    QFETCH(bool, serverActive);

    // Goes through the texts a user would enter. The empty fingerprint means no pin, so FTPS
    // depends on the CA file alone.
    const Result<ConnectionSettings> connection = ConnectionSettings::FromTexts(modus, beveiliging, QString());
    QVERIFY2(connection.ok(), qPrintable(connection.message()));

    VsftpdServer server(serverTls ? VsftpdServer::Security::Ftps : VsftpdServer::Security::Plain,
                        selfSigned ? certificates_.SelfSigned() : certificates_.Trusted());
    // Told to the server before it starts.
    server.SetActiveAllowed(serverActive);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));

    TempProgramDir program;
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    auto db = program.Open();
    db->Execute(QStringLiteral("INSERT INTO Applicatie VALUES (1, 'Outlook', '2026-01-01')"));
    db->Execute(QStringLiteral("INSERT INTO Applicatie VALUES (2, 'Excel', '2026-01-01')"));
    QStringList pages;
    for (int id = 1; id <= problems; ++id) {
        // For large pages the text "Oplossing 1 " has 12 characters, so 1024 * 1024 / 12 = 87381
        // copies give 1048572 characters, just under 1 MiB; the HTML around it takes the page
        // over. Otherwise the length grows with the id, from 500 characters for the first problem
        // to 20000 for the fortieth.
        db->Execute(QStringLiteral("INSERT INTO Probleem VALUES (?, ?, ?, 'Uitwerking', ?, ?)"),
                    {id, 1 + id % 2, QStringLiteral("Probleem %1").arg(id),
                     pageKib > 0 ? QStringLiteral("Oplossing %1 ").arg(id).repeated(pageKib * 1024 / 12)
                                 : QStringLiteral("Oplossing ").repeated(50 * id), QDate::currentDate().toString(Qt::ISODate)});
        pages << QStringLiteral("qen%1.html").arg(id);
    }
    // Beside one page per problem a run writes the application pages and the index, so 12 problems
    // give 15 pages.
    pages << QStringLiteral("appl1.html") << QStringLiteral("index.html");
    if (problems > 1)
        pages << QStringLiteral("appl2.html");
    // The run reads its folder, host and log-on from this row, since runValues is handed over
    // empty. The server must be running by now, as its host setting is stored here.
    db->Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, ?, 1, ?, ?, ?, ?, "
                               "'<html>', '</html>', '<html>', '</html>')"),
                {site, server.FtpPath(QStringLiteral("www")), server.HostSetting(), VsftpdServer::Password(), VsftpdServer::User(),
                 kOldCutOff.toString(Qt::ISODate)});
    // Stored in the database and not set on the publisher, so the run has to find the mode and
    // security by itself.
    QVERIFY(StoreConnectionSettings(*db, *connection).ok());

    ClassAlgemeenCore objAlgemeen(program.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    FtpTimeouts timeouts;
    timeouts.logOnMs = 20000;
    timeouts.fileMs = 10000;
    timeouts.acceptMs = 5000;
    publisher.SetTimeouts(timeouts);
    RecordingFeedback feedback;
    RunValues runValues;
    const bool ok = GenerateWebSite(*db, runValues, feedback, &publisher);

    // Put together once for the checks below; only the tail of the server's log is kept, as that
    // is where a failure shows.
    const QString why = publisher.LastMessage() + QLatin1Char('\n') + feedback.statuses.join(QLatin1Char('\n'))
                        + QLatin1Char('\n') + server.Log().right(3000);
    QVERIFY2(ok == published, qPrintable(why));
    // Opened after the run, so it holds the cut-off as the run left it.
    auto settings = db->OpenRecordset(QStringLiteral("Instellingen"));
    const QDate cutOff = settings->Fields(QStringLiteral("Verwerking")).Value().toDate();
    const QString remote = server.Root() + QStringLiteral("/www/");
    // A published page has moved: it is on the server and no longer in the local folder.
    if (published) {
        for (const QString &page : pages) {
            QVERIFY2(QFile::exists(remote + page), qPrintable(page + QLatin1Char('\n') + why));
            QVERIFY2(!QFile::exists(site + QLatin1Char('/') + page), qPrintable(page));
        }
        // An equal count, together with the names checked above, means that nothing else was left
        // there, such as a file under a temporary name.
        QCOMPARE(QDir(remote).entryList(QDir::Files).size(), pages.size());
        // vsftpd logs this for an upload that broke off, even when a later attempt put the page in
        // place.
        QVERIFY2(!server.Log().contains(QStringLiteral("FAIL UPLOAD")), qPrintable(why));
        // Guards the large-page rows themselves: a page that came out small would not fill the
        // socket buffers.
        if (pageKib > 0)
            QVERIFY(QFileInfo(remote + QStringLiteral("qen1.html")).size() > pageKib * 1024);
        QCOMPARE(feedback.statuses.last(), QStringLiteral("Ready"));
        // One day back, so that problems changed later today still fall after the cut-off in the
        // next run.
        QCOMPARE(cutOff, QDate::currentDate().addDays(-1));
        if (serverTls) {
            // Nothing may go out ahead of the encryption, not even the user name.
            QVERIFY(server.Transcript().startsWith(QStringLiteral("AUTH TLS")));
            // vsftpd gives this reason when a data connection does not resume the control
            // connection's TLS session.
            QVERIFY2(!server.Log().contains(QStringLiteral("session reuse")), qPrintable(why));
        }
    } else {
        // A failed run is all or nothing in these rows: no file on the server, each page still
        // local, and the old cut-off, so the next run can send them again.
        QVERIFY2(QDir(remote).entryList(QDir::Files).isEmpty(), qPrintable(why));
        for (const QString &page : pages)
            QVERIFY2(QFile::exists(site + QLatin1Char('/') + page), qPrintable(page));
        QCOMPARE(cutOff, kOldCutOff);
        if (serverTls && selfSigned) {
            // Refused before the log-on: neither user name nor password went out.
            QVERIFY(!server.Transcript().contains(QStringLiteral("USER anonymous")));
            QVERIFY(!server.Transcript().contains(QStringLiteral("PASS ***")));
        }
    }
}

QTEST_GUILESS_MAIN(TstPublishVsftpd)
#include "tst_publish_vsftpd.moc"
