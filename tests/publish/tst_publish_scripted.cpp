// Publishing against a scripted FTP peer: every row compares the command transcript, the
// bytes that arrived, the result, the status line and the pages left behind.
#include "tests/publish/PublishFixture.h"
#include "tests/publish/ScriptedFtpPeer.h"

#include <QtTest>

namespace {

const QStringList kLogOn = {"USER helpdesk", "PASS geheim42"};
const QStringList kToDirectory = kLogOn + QStringList{"CWD /www/", "TYPE I"};
const QString kTwoFailed = QStringLiteral("2 van 2 pagina's niet gepubliceerd (zie helpqen.LOG)");

QStringList Store(const QString &name)
{
    return {QStringLiteral("PORT 127,0,0,1,*"), QStringLiteral("STOR ") + name};
}

QStringList Full()
{
    return kToDirectory + Store("qen1.html") + Store("index.html") + QStringList{"QUIT"};
}

}  // namespace

class TstPublishScripted : public QObject {
    Q_OBJECT
private slots:
    void scenarios_data();
    void scenarios();
    void textModeSendsLines_data();
    void textModeSendsLines();
};

void TstPublishScripted::scenarios_data()
{
    QTest::addColumn<PeerScript>("script");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QStringList>("arrived");  // pages the peer received whole
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("logged");   // texts the log must hold

    const QStringList both = {"qen1.html", "index.html"};
    PeerScript s;
    QTest::newRow("plain") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.greeting = "220-Welkom bij de helpdesk\r\n220-Tweede regel\r\n  ingesprongen\r\n220 Klaar\r\n";
    s.replies["PASS"] = "230-Hallo helpdesk\r\n230-Nog een regel\r\n230 Aangemeld\r\n";
    s.storEnd = "226-Overdracht klaar\r\n226 Alles ontvangen\r\n";
    QTest::newRow("multi-line 220, 230 and 226") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.byteByByte = true;
    s.greeting = "220-Welkom\r\n220 Klaar\r\n";
    QTest::newRow("replies byte by byte") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.greeting = "120 Even geduld\r\n220 Klaar\r\n";
    s.storBegin = "110 MARK 0 = 0\r\n150 Open\r\n";
    s.replies["CWD"] = "250-Map gewijzigd\r\n250 OK\r\n";
    QTest::newRow("several replies at once") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.beginBeforeConnect = true;
    QTest::newRow("150 before the data connection") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.replies["USER"] = "230 Al aangemeld\r\n";
    QTest::newRow("230 to USER")
        << s
        << QStringList{"USER helpdesk", "CWD /www/", "TYPE I"} + Store("qen1.html") + Store("index.html")
               + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.replies["TYPE"] = "200 Type okay.\r\n";
    QTest::newRow("200 to TYPE without a type") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.replies["PASS"] = "530 Login incorrect.\r\n";
    QTest::newRow("530") << s << kLogOn << QStringList{} << false << "Login failure"
                         << QStringList{"530 Login incorrect."};

    s = PeerScript();
    s.greeting = "421 Te veel gebruikers\r\n";
    QTest::newRow("greeting 421") << s << QStringList{} << QStringList{} << false << "Login failure"
                                  << QStringList{"421 Te veel gebruikers"};

    s = PeerScript();
    s.replies["CWD"] = "550 /www/: No such file or directory.\r\n";
    QTest::newRow("CWD 550") << s << kLogOn + QStringList{"CWD /www/", "QUIT"} << QStringList{} << false
                             << "Niet gepubliceerd: de server weigert directory /www/ (550 /www/: No such file or directory.)"
                             << QStringList{"CWD /www/ geweigerd: 550"};

    s = PeerScript();
    s.replies["PORT"] = "500 Illegal PORT command.\r\n";
    QTest::newRow("PORT 500") << s
                              << kToDirectory + QStringList{"PORT 127,0,0,1,*", "PORT 127,0,0,1,*", "QUIT"}
                              << QStringList{} << false << kTwoFailed
                              << QStringList{"qen1.html: 500 Illegal PORT command.", "index.html: 500 Illegal"};

    s = PeerScript();
    s.storConnects = false;
    s.storBegin = "425 Can't open data connection.\r\n";
    QTest::newRow("425 to STOR") << s << Full() << QStringList{} << false << kTwoFailed
                                 << QStringList{"qen1.html: 425 Can't open data connection."};

    s = PeerScript();
    s.storConnects = false;
    s.storBegin = "150 Here comes nothing\r\n";
    QTest::newRow("1xx and no connection") << s << kToDirectory + Store("qen1.html") << QStringList{} << false
                                           << kTwoFailed
                                           << QStringList{"qen1.html: de server maakte binnen 1 seconden geen dataverbinding",
                                                          "index.html: geen verbinding meer met de server"};

    s = PeerScript();
    s.storEnd = "451 Local error in processing.\r\n";
    QTest::newRow("150, data, then 451") << s << Full() << both << false << kTwoFailed
                                         << QStringList{"qen1.html: 451 Local error", "index.html: 451 Local error"};

    s = PeerScript();
    s.storEnd = "552 Exceeded storage allocation.\r\n";
    QTest::newRow("150, data, then 552") << s << Full() << both << false << kTwoFailed
                                         << QStringList{"qen1.html: 552 Exceeded storage"};

    s = PeerScript();
    s.midway = PeerScript::Midway::Reply421;
    QTest::newRow("421 during the transfer") << s << kToDirectory + Store("qen1.html") << QStringList{}
                                             << false << kTwoFailed
                                             << QStringList{"qen1.html: 421 Service not available",
                                                            "index.html: geen verbinding meer met de server"};

    s = PeerScript();
    s.midway = PeerScript::Midway::CloseControl;
    QTest::newRow("control closed during the transfer")
        << s << kToDirectory + Store("qen1.html") << QStringList{} << false << kTwoFailed
        << QStringList{"qen1.html: de verbinding met de server is verbroken", "index.html: geen verbinding meer"};

    s = PeerScript();
    s.dataSource = QHostAddress(QStringLiteral("127.0.0.2"));
    s.storEnd = "426 Connection closed; transfer aborted.\r\n";
    QTest::newRow("data connection from 127.0.0.2") << s << Full() << QStringList{} << false << kTwoFailed
                                                    << QStringList{"Dataverbinding van 127.0.0.2 geweigerd",
                                                                   "qen1.html: dataverbinding van een onbekend adres"};

    s = PeerScript();
    s.greeting.clear();
    QTest::newRow("silent server") << s << QStringList{} << QStringList{} << false << "Login failure"
                                   << QStringList{"meldde zich niet aan binnen 1.5 seconden"};

    s = PeerScript();
    s.storBegin.clear();  // connects, takes the data, and never answers
    s.storEnd.clear();
    QTest::newRow("silent after STOR") << s << kToDirectory + Store("qen1.html") << QStringList{} << false
                                       << kTwoFailed
                                       << QStringList{"qen1.html: geen antwoord van de server binnen 1.5 seconden",
                                                      "index.html: geen verbinding meer"};

    s = PeerScript();
    s.greeting = "220-" + QByteArray(70000, 'x');
    QTest::newRow("reply line over 64 KiB") << s << QStringList{} << QStringList{} << false
                                            << "Login failure" << QStringList{"Regel langer dan 65536 bytes"};
}

void TstPublishScripted::scenarios()
{
    QFETCH(PeerScript, script);
    QFETCH(QStringList, transcript);
    QFETCH(QStringList, arrived);
    QFETCH(bool, published);
    QFETCH(QString, status);
    QFETCH(QStringList, logged);

    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    FtpTimeouts timeouts;
    timeouts.logOnMs = 1500;
    timeouts.fileMs = 1500;
    timeouts.acceptMs = 1000;
    timeouts.sendReadyMs = 1500;
    fx.publisher.SetTimeouts(timeouts);
    fx.AddPage(QStringLiteral("qen1.html"), 70000);
    fx.AddPage(QStringLiteral("index.html"), 3000);

    QCOMPARE(fx.publisher.PublishSite(fx.runValues, fx.feedback), published);

    QTest::qWait(50);  // lets the peer read what was sent last (QUIT)
    QCOMPARE(WithoutPortNumbers(peer.transcript), transcript);
    for (const QString &name : arrived)
        QVERIFY2(peer.received.value(name) == fx.pages.value(name), qPrintable(name));
    QCOMPARE(fx.feedback.statuses.last(), status);
    for (const QString &name : fx.runValues.astrUploadFiles)
        QCOMPARE(fx.LocalExists(name), !published);
    const QString log = fx.Log();
    for (const QString &text : logged)
        QVERIFY2(log.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + log));
    QVERIFY(!log.contains(QStringLiteral("geheim42")));
    QVERIFY(!fx.feedback.busyNow);
}

void TstPublishScripted::textModeSendsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("CR LF lines") << QByteArray("a\r\nbc\r\n") << QByteArray("a\r\nbc\r\n");
    QTest::newRow("last line without end") << QByteArray("a\r\nbc") << QByteArray("a\r\nbc\r\n");
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\n") << QByteArray("a\nb\n\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QByteArray split(31999, 'x');
    split += "\r\nyz";  // CR ends the first block, its LF starts the second
    QTest::newRow("CR LF across blocks") << split << QByteArray(31999, 'x') + "\r\nyz\r\n";
}

void TstPublishScripted::textModeSendsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, sent);
    ScriptedFtpPeer peer{PeerScript()};
    PublishFixture fx;
    QFile page(fx.HtmlPath(QStringLiteral("notes.txt")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(file);
    page.close();
    modFTP &ftp = fx.publisher.FTP();
    QVERIFY(ftp.LogOnServer(QStringLiteral("127.0.0.1:%1").arg(peer.Port()), QStringLiteral("helpdesk"),
                            QStringLiteral("geheim42"), 5000, fx.feedback));

    QVERIFY(ftp.SendCommand(QStringLiteral("STOR notes.txt"), false, page.fileName()));
    QCOMPARE(ftp.WaitForOutcome(), modFTP::Outcome::Succeeded);

    QCOMPARE(peer.received.value(QStringLiteral("notes.txt")), sent);
    QCOMPARE(WithoutPortNumbers(peer.transcript), kLogOn + Store(QStringLiteral("notes.txt")));
    QCOMPARE(ftp.intFileNo, qint16(0));
}

QTEST_GUILESS_MAIN(TstPublishScripted)
#include "tst_publish_scripted.moc"
