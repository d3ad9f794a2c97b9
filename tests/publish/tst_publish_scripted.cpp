// Publishing against a scripted FTP peer: every row compares the command transcript, the
// bytes that arrived, the result, the status line and the pages left behind.
#include "tests/publish/PublishFixture.h"
#include "tests/publish/ScriptedFtpPeer.h"

#include <QtTest>

namespace {

const QStringList kLogOn = {"USER helpdesk", "PASS geheim42", "FEAT"};
const QStringList kToDirectory = kLogOn + QStringList{"CWD /www/", "TYPE I"};
// The scenario rows publish two pages, so this is the status when neither got through. Rows of
// listingProof count five and write their own text.
const QString kTwoFailed = QStringLiteral("2 van 2 pagina's niet gepubliceerd (zie helpqen.LOG)");

// A page stored in active mode; with the size asked afterwards where the server offers it.
QStringList Store(const QString &name, bool size = true)
{
    // The port differs on each run, so WithoutPortNumbers turns it into an asterisk in the peer's
    // transcript, and the expected line is written that way. Pass false for size when the store
    // fails, when the server lacks SIZE or when a listing proves the page.
    QStringList lines{QStringLiteral("PORT 127,0,0,1,*"), QStringLiteral("STOR ") + name};
    if (size)
        lines << QStringLiteral("SIZE ") + name;
    return lines;
}

// The same in passive mode, after the given passive command(s).
QStringList StorePassive(const QString &name, const QStringList &passive = {"EPSV"})
{
    // SIZE is part of every passive store built here. Rows in which the store fails therefore
    // spell out their commands themselves.
    return passive + QStringList{QStringLiteral("STOR ") + name, QStringLiteral("SIZE ") + name};
}

ConnectionSettings Passive()
{
    ConnectionSettings settings;
    settings.mode = ConnectionSettings::Mode::Passief;
    return settings;
}

QStringList Full(bool size = true)
{
    // The whole conversation for the two scenario pages. Most rows compare against this, so a
    // change in the usual order of commands is made here once.
    return kToDirectory + Store("qen1.html", size) + Store("index.html", size) + QStringList{"QUIT"};
}

}  // namespace

// Runs the publisher against a ScriptedFtpPeer on this machine whose behaviour each row sets
// through a PeerScript. The _data slots write down the script and the outcome, and RunScenario
// carries out the rows of scenarios and listingProof, which share the columns of ScenarioColumns.
// The deletions, the deadlines and text mode need other inputs or checks and have slots of their
// own.
class TstPublishScripted : public QObject {
    Q_OBJECT
private slots:
    void scenarios_data();
    void scenarios();
    void listingProof_data();
    void listingProof();
    void deletionsAndFolders_data();
    void deletionsAndFolders();
    void overallDeadlineEndsASlowTransfer();
    void slowServerTakingThePageIsProgress();
    void textModeSendsLines_data();
    void textModeSendsLines();

private:
    // Each _data slot whose test calls RunScenario must call this first, before its first row.
    static void ScenarioColumns();
    // A scenario row of the current test, publishing these pages (name, size).
    static void RunScenario(const QList<QPair<QString, int>> &pages);
};

void TstPublishScripted::ScenarioColumns()
{
    // The values of a row are streamed in the order of these columns, and RunScenario fetches them
    // by these names, so a rename or a new column must be carried through in both places and in
    // every row.
    QTest::addColumn<PeerScript>("script");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QStringList>("arrived");  // pages the peer received whole
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("logged");   // texts the log must hold
}

void TstPublishScripted::scenarios_data()
{
    ScenarioColumns();

    const QStringList both = {"qen1.html", "index.html"};
    // One script variable serves all rows: newRow stores a copy of it, and it is set back to a
    // fresh PeerScript before each row so that no setting reaches the next.
    PeerScript s;
    QTest::newRow("plain") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    // The greeting has a repeated code and an indented line before its real end. Taking an earlier
    // line for the end would leave the rest to be read as the answer to USER.
    s.greeting = "220-Welkom bij de helpdesk\r\n220-Tweede regel\r\n  ingesprongen\r\n220 Klaar\r\n";
    s.replies["PASS"] = "230-Hallo helpdesk\r\n230-Nog een regel\r\n230 Aangemeld\r\n";
    s.storEnd = "226-Overdracht klaar\r\n226 Alles ontvangen\r\n";
    QTest::newRow("multi-line 220, 230 and 226") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    // Lines and codes arrive in pieces, so the client must gather bytes up to the line end before
    // it judges them.
    s.byteByByte = true;
    s.greeting = "220-Welkom\r\n220 Klaar\r\n";
    QTest::newRow("replies byte by byte") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    // Two replies come together. The 120 is only preliminary, so USER must wait for the 220 that
    // follows in the same bytes, and the same goes for 110 and 150 after STOR.
    s.greeting = "120 Even geduld\r\n220 Klaar\r\n";
    s.storBegin = "110 MARK 0 = 0\r\n150 Open\r\n";
    s.replies["CWD"] = "250-Map gewijzigd\r\n250 OK\r\n";
    QTest::newRow("several replies at once") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.beginBeforeConnect = true;
    QTest::newRow("150 before the data connection") << s << Full() << both << true << "Ready" << QStringList{};

    // In the clear the file follows STOR at once: a server may say 150 as late as it likes.
    s = PeerScript();
    s.beginAfterData = true;
    QTest::newRow("150 only once the file arrived") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    // The server is content with the name, so PASS must not be sent. The transcript is written out
    // because kLogOn contains it.
    s.replies["USER"] = "230 Al aangemeld\r\n";
    QTest::newRow("230 to USER")
        << s
        << QStringList{"USER helpdesk", "FEAT", "CWD /www/", "TYPE I"} + Store("qen1.html") + Store("index.html")
               + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.replies["TYPE"] = "200 Type okay.\r\n";
    QTest::newRow("200 to TYPE without a type") << s << Full() << both << true << "Ready" << QStringList{};

    s = PeerScript();
    // A refused log-on stops the conversation after USER and PASS: mid(0, 2) cuts off FEAT, and no
    // QUIT follows.
    s.replies["PASS"] = "530 Login incorrect.\r\n";
    QTest::newRow("530") << s << kLogOn.mid(0, 2) << QStringList{} << false << "Login failure"
                         << QStringList{"530 Login incorrect."};

    s = PeerScript();
    // The server turns the client away in its greeting, so the transcript stays empty: not even
    // the user name goes out.
    s.greeting = "421 Te veel gebruikers\r\n";
    QTest::newRow("greeting 421") << s << QStringList{} << QStringList{} << false << "Login failure"
                                  << QStringList{"421 Te veel gebruikers"};

    s = PeerScript();
    // Without the directory no page may be stored, or it would land in another folder. The run
    // leaves with QUIT, and the server's reason appears in the status line itself.
    s.replies["CWD"] = "550 /www/: No such file or directory.\r\n";
    QTest::newRow("CWD 550") << s << kLogOn + QStringList{"CWD /www/", "QUIT"} << QStringList{} << false
                             << "Niet gepubliceerd: de server weigert directory /www/ (550 /www/: No such file or directory.)"
                             << QStringList{"CWD /www/ geweigerd: 550"};

    s = PeerScript();
    // Each page tries its own PORT, and no STOR follows a refused one. The log must also point to
    // passive mode, the way out when the server or the network does not allow active connections.
    s.replies["PORT"] = "500 Illegal PORT command.\r\n";
    QTest::newRow("PORT 500") << s
                              << kToDirectory + QStringList{"PORT 127,0,0,1,*", "PORT 127,0,0,1,*", "QUIT"}
                              << QStringList{} << false << kTwoFailed
                              << QStringList{"qen1.html: 500 Illegal PORT command.", "index.html: 500 Illegal",
                                             "kies bij Instellingen modus \"passief\""};

    s = PeerScript();
    // A 425 fails this page only. The control connection is still in step, so the next page is
    // tried and QUIT is sent, but no SIZE is asked for a store that failed.
    s.storConnects = false;
    s.storBegin = "425 Can't open data connection.\r\n";
    QTest::newRow("425 to STOR") << s << Full(false) << QStringList{} << false << kTwoFailed
                                 << QStringList{"qen1.html: 425 Can't open data connection."};

    s = PeerScript();
    // The server promises a connection and never makes it. After the 1 second of acceptMs the
    // session is given up, since a late answer could no longer be matched to a command: the second
    // page fails without a command and no QUIT goes out.
    s.storConnects = false;
    s.storBegin = "150 Here comes nothing\r\n";
    QTest::newRow("1xx and no connection") << s << kToDirectory + Store("qen1.html", false) << QStringList{} << false
                                           << kTwoFailed
                                           << QStringList{"qen1.html: de server maakte binnen 1 seconden geen dataverbinding",
                                                          "index.html: geen verbinding meer met de server"};

    s = PeerScript();
    // All bytes arrive, yet the closing reply is an error. The reply decides, so both pages count
    // as failed and stay in the local folder.
    s.storEnd = "451 Local error in processing.\r\n";
    QTest::newRow("150, data, then 451") << s << Full(false) << both << false << kTwoFailed
                                         << QStringList{"qen1.html: 451 Local error", "index.html: 451 Local error"};

    s = PeerScript();
    s.storEnd = "552 Exceeded storage allocation.\r\n";
    QTest::newRow("150, data, then 552") << s << Full(false) << both << false << kTwoFailed
                                         << QStringList{"qen1.html: 552 Exceeded storage"};

    s = PeerScript();
    // 421 means that the server is closing, so nothing more is sent and the second page is
    // reported as having no connection.
    s.midway = PeerScript::Midway::Reply421;
    QTest::newRow("421 during the transfer") << s << kToDirectory + Store("qen1.html", false) << QStringList{}
                                             << false << kTwoFailed
                                             << QStringList{"qen1.html: 421 Service not available",
                                                            "index.html: geen verbinding meer met de server"};

    s = PeerScript();
    // Here the server says nothing before it goes. The closed control connection must end the wait
    // for the page, with a reason of its own in the log.
    s.midway = PeerScript::Midway::CloseControl;
    QTest::newRow("control closed during the transfer")
        << s << kToDirectory + Store("qen1.html", false) << QStringList{} << false << kTwoFailed
        << QStringList{"qen1.html: de verbinding met de server is verbroken", "index.html: geen verbinding meer"};

    s = PeerScript();
    // The data connection comes from another address than the server's and is refused, so no byte
    // of the page goes there. The 426 closes the command, and the session goes on to the next
    // page.
    s.dataSource = QHostAddress(QStringLiteral("127.0.0.2"));
    s.storEnd = "426 Connection closed; transfer aborted.\r\n";
    QTest::newRow("data connection from 127.0.0.2") << s << Full(false) << QStringList{} << false << kTwoFailed
                                                    << QStringList{"Dataverbinding van 127.0.0.2 geweigerd",
                                                                   "qen1.html: dataverbinding van een onbekend adres"};

    s = PeerScript();
    // No greeting comes at all. The wait ends by logOnMs, which RunScenario sets to 1500, hence
    // the 1.5 seconds in the text.
    s.greeting.clear();
    QTest::newRow("silent server") << s << QStringList{} << QStringList{} << false << "Login failure"
                                   << QStringList{"meldde zich niet aan binnen 1.5 seconden"};

    s = PeerScript();
    s.storBegin.clear();  // connects, takes the data, and never answers
    s.storEnd.clear();
    QTest::newRow("silent after STOR") << s << kToDirectory + Store("qen1.html", false) << QStringList{} << false
                                       << kTwoFailed
                                       << QStringList{"qen1.html: geen antwoord van de server binnen 1.5 seconden",
                                                      "index.html: geen verbinding meer"};

    s = PeerScript();
    // The line has no end and passes the limit of 65536 bytes, so the client must stop on the
    // length and not wait for a line end.
    s.greeting = "220-" + QByteArray(70000, 'x');
    QTest::newRow("reply line over 64 KiB") << s << QStringList{} << QStringList{} << false
                                            << "Login failure" << QStringList{"Regel langer dan 65536 bytes"};

    // A 2xx is no proof that the page arrived: the size the server holds must match.
    s = PeerScript();
    // Both pages are larger than the 1000 bytes kept, so each fails on its size although the
    // server answered 226. The log names the size held and the size sent.
    s.keepOnly = 1000;
    QTest::newRow("226, but part of the page kept")
        << s << Full() << QStringList{} << false << kTwoFailed
        << QStringList{"qen1.html: de server heeft 1000 bytes van qen1.html, 70000 verzonden",
                       "index.html: de server heeft 1000 bytes van index.html, 3000 verzonden"};

    // An upload-only folder: the data connection proved the page, SIZE is asked no more.
    s = PeerScript();
    // The first refusal is remembered for the run: qen1.html is still asked about, index.html no
    // longer. Neither page counts as failed.
    s.replies["SIZE"] = "550 Could not get file size.\r\n";
    QTest::newRow("SIZE refused after 226")
        << s << kToDirectory + Store("qen1.html") + Store("index.html", false) + QStringList{"QUIT"} << both << true
        << "Ready" << QStringList{"SIZE qen1.html geweigerd (550 Could not get file size.)", "!Niet gepubliceerd"};

    // With a Verbinding row: listed first (a stopped run's temporary names go), then each
    // page the server holds under its temporary name, renamed once proven; a page the
    // listing lacks goes up under its own name.
    const QStringList listed = kLogOn + QStringList{"CWD /www/", "PORT 127,0,0,1,*", "NLST", "TYPE I"};
    // The SIZE asks about the temporary name, so the old page is replaced only after the new one
    // has proved to be whole.
    const auto viaTemporary = [](const QString &name) {
        const QString temporary = name + QStringLiteral(".helpqen-tmp");
        return Store(temporary) + QStringList{QStringLiteral("RNFR ") + temporary, QStringLiteral("RNTO ") + name};
    };
    s = PeerScript();
    s.client.stored = true;
    // Both pages are in the listing, so both go by a temporary name. The leftover belongs to a
    // page outside this run and is deleted all the same.
    s.listing = "qen9.html.helpqen-tmp\r\nqen9.html\r\nqen1.html\r\nindex.html\r\n";
    QTest::newRow("temporary names, a leftover deleted")
        << s
        << listed.mid(0, 6) + QStringList{"DELE qen9.html.helpqen-tmp", "TYPE I"} + viaTemporary("qen1.html")
               + viaTemporary("index.html") + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.client.stored = true;
    // With nothing on the server to replace, qen1.html needs no temporary name. The choice is made
    // per page: index.html still gets one.
    s.listing = "qen9.html\r\nindex.html\r\n";
    QTest::newRow("names the listing lacks: under their own names")
        << s << listed + Store("qen1.html") + viaTemporary("index.html") + QStringList{"QUIT"} << both << true
        << "Ready" << QStringList{};

    s = PeerScript();
    s.client.stored = true;
    s.listing = "qen1.html\r\nindex.html\r\n";
    // The refusal shows only after the first page is stored and proven, so that page is sent twice
    // and its temporary copy is deleted. The second page goes straight to its own name.
    s.replies["RNFR"] = "502 RNFR not implemented.\r\n";
    QTest::newRow("rename refused: the direct store, said once")
        << s
        << listed + Store("qen1.html.helpqen-tmp") + QStringList{"RNFR qen1.html.helpqen-tmp", "DELE qen1.html.helpqen-tmp"}
               + Store("qen1.html") + Store("index.html") + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{"De server weigert hernoemen (502 RNFR not implemented.)"};

    // Two pages for a folder of over a thousand files: a SIZE each costs less than the
    // listing that would prove them.
    s = PeerScript();
    s.client.stored = true;
    // MLST among the features makes the run list with MLSD instead of NLST.
    s.replies["FEAT"] = "211-Features:\r\n MLST type*;size*;\r\n SIZE\r\n211 End\r\n";
    // The names held are other pages, so both pages of the run are new to the server and go up
    // under their own names.
    for (int i = 1; i <= 1001; ++i)
        s.held.insert(QStringLiteral("oud%1.html").arg(i), "<html></html>");
    QTest::newRow("a few pages in a large folder: SIZE, no listing")
        << s
        << kLogOn + QStringList{"CWD /www/", "PORT 127,0,0,1,*", "MLSD", "TYPE I"} + Store("qen1.html")
               + Store("index.html") + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{};

    // Without SIZE the data connection itself must prove delivery.
    const QByteArray noSize = "211-Features:\r\n MDTM\r\n211 End\r\n";
    s = PeerScript();
    s.replies["FEAT"] = noSize;
    // The limit lies between the two pages: of 70000 bytes only half is read, while the 3000 of
    // index.html fit. One row thus shows a failed and a good page, and the second is not dragged
    // along.
    s.readOnly = 35000;
    QTest::newRow("no SIZE: half the page read, 226")
        << s << Full(false) << QStringList{"index.html"} << false
        << "1 van 2 pagina's niet gepubliceerd (zie helpqen.LOG)"
        << QStringList{"Niet gepubliceerd: qen1.html: ", "!Niet gepubliceerd: index.html"};

    s = PeerScript();
    s.replies["FEAT"] = noSize;
    // The connection is reset, yet the server answers 226. With no SIZE to ask, the reset itself
    // must fail the page.
    s.resetMidway = true;
    QTest::newRow("no SIZE: data connection reset, 226") << s << Full(false) << QStringList{} << false << kTwoFailed
                                                          << QStringList{"Niet gepubliceerd: index.html: "};

    s = PeerScript();
    // SIZE may be sent only if the server lists it, so the transcript must be free of it. A
    // connection that closed normally is proof enough here.
    s.replies["FEAT"] = "211-Features:\r\n MDTM\r\n UTF8\r\n211 End\r\n";
    QTest::newRow("FEAT without SIZE") << s << Full(false) << both << true << "Ready" << QStringList{};

    s = PeerScript();
    // A refused FEAT counts as a server without extras and is no reason to stop.
    s.replies["FEAT"] = "500 FEAT not understood.\r\n";
    QTest::newRow("FEAT refused") << s << Full(false) << both << true << "Ready" << QStringList{};

    // No wait lasts for ever: preliminary replies and continuation lines are no progress.
    s = PeerScript();
    // Some seven of these 110 replies fit into the 1.5 seconds allowed. If each started the wait
    // again, the page would never fail.
    s.storEnd.clear();
    s.keepAliveAfter = QStringLiteral("STOR");
    s.keepAlive = "110 MARK 0 = 0\r\n";
    QTest::newRow("110 every 200 ms after STOR")
        << s << kToDirectory + Store("qen1.html", false) << QStringList{} << false << kTwoFailed
        << QStringList{"qen1.html: geen antwoord van de server binnen 1.5 seconden"};

    s = PeerScript();
    // The reply is opened and never closed, so CWD has no answer. The status shows the timeout as
    // the reason, and after it neither QUIT nor any other command is sent.
    s.replies["CWD"] = "250-Even geduld\r\n";
    s.keepAliveAfter = QStringLiteral("CWD");
    s.keepAlive = "250-nog even\r\n";
    QTest::newRow("a continuation line every 200 ms")
        << s << kLogOn + QStringList{"CWD /www/"} << QStringList{} << false
        << "Niet gepubliceerd: de server weigert directory /www/ (geen antwoord van de server binnen 1.5 seconden)"
        << QStringList{"CWD /www/ geweigerd: geen antwoord"};

    // A reply that never ends must not take the memory.
    s = PeerScript();
    s.greeting = "220-Welkom\r\n";
    // Short lines, so the limit of 1000 lines is reached long before the one on bytes.
    for (int i = 0; i < 2000; ++i)
        s.greeting += " regel\r\n";
    s.greeting += "220 Klaar\r\n";
    QTest::newRow("reply of 2000 lines") << s << QStringList{} << QStringList{} << false << "Login failure"
                                         << QStringList{"antwoord van de server langer dan 1000 regels"};

    s = PeerScript();
    s.greeting = "220-Welkom\r\n";
    // Twenty lines of 60000 bytes make 1200000, above the limit of 1048576. Each line stays under
    // 65536 bytes and the count under 1000 lines, so only the total can stop this reply.
    for (int i = 0; i < 20; ++i)
        s.greeting += "220-" + QByteArray(60000, 'w') + "\r\n";
    s.greeting += "220 Klaar\r\n";
    QTest::newRow("reply over 1 MiB") << s << QStringList{} << QStringList{} << false << "Login failure"
                                      << QStringList{"langer dan 1000 regels of 1048576 bytes"};

    // The server's words reach the log without the password, control characters shown,
    // shortened.
    s = PeerScript();
    s.replies["PASS"] = "530 Wachtwoord geheim42 is onjuist\r\n";
    QTest::newRow("530 echoing the password") << s << kLogOn.mid(0, 2) << QStringList{} << false << "Login failure"
                                              << QStringList{"530 Wachtwoord *** is onjuist"};

    s = PeerScript();
    // The escape and the bell must appear in the log as readable text, so that opening the log in
    // a terminal does not carry them out.
    s.replies["PASS"] = "530 Fout\x1b[31m rood\x07\r\n";
    QTest::newRow("530 with control characters") << s << kLogOn.mid(0, 2) << QStringList{} << false
                                                 << "Login failure" << QStringList{"530 Fout\\x1B[31m rood\\x07"};

    // Passive mode: EPSV, PASV where it is refused, always to the control connection's peer.
    s = PeerScript();
    // The data connection is made by the client here, so the transcript holds EPSV in place of
    // PORT. Everything else stays as in active mode.
    s.client = Passive();
    QTest::newRow("passive") << s
                             << kToDirectory + StorePassive("qen1.html") + StorePassive("index.html") + QStringList{"QUIT"}
                             << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.client = Passive();
    // The refusal is remembered: the first page tries EPSV and then PASV, the second starts with
    // PASV at once.
    s.replies["EPSV"] = "500 EPSV not understood.\r\n";
    QTest::newRow("EPSV refused, then PASV")
        << s
        << kToDirectory + StorePassive("qen1.html", {"EPSV", "PASV"}) + StorePassive("index.html", {"PASV"})
               + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.client = Passive();
    s.replies["EPSV"] = "502 Command not implemented.\r\n";
    // The pages can arrive only if the client takes the port from the reply and leaves the address
    // in it aside.
    s.pasvAddress = "10,1,2,3";  // a private address behind NAT: not reachable from here
    QTest::newRow("PASV naming another address")
        << s
        << kToDirectory + StorePassive("qen1.html", {"EPSV", "PASV"}) + StorePassive("index.html", {"PASV"})
               + QStringList{"QUIT"}
        << both << true << "Ready" << QStringList{};

    s = PeerScript();
    s.client = Passive();
    // If the client held the file back until the 150, both sides would wait for each other until
    // the timeout.
    s.beginAfterData = true;
    QTest::newRow("passive, 150 only once the file arrived")
        << s << kToDirectory + StorePassive("qen1.html") + StorePassive("index.html") + QStringList{"QUIT"} << both
        << true << "Ready" << QStringList{};

    // The file may be on its way when the server refuses the STOR: the page still fails.
    s = PeerScript();
    s.client = Passive();
    // The refusal ends the command but not the session, so the next page asks for a new passive
    // port and tries again.
    s.replies["STOR"] = "553 Could not create file.\r\n";
    QTest::newRow("passive, STOR refused while the file goes out")
        << s << kToDirectory + QStringList{"EPSV", "STOR qen1.html", "EPSV", "STOR index.html", "QUIT"}
        << QStringList{} << false << kTwoFailed << QStringList{"qen1.html: 553 Could not create file."};

    s = PeerScript();
    s.client = Passive();
    // Only the page names are expected in the log: the words after them depend on how the closed
    // connection shows on this side.
    s.passiveDataCloses = true;
    QTest::newRow("150, and the data connection closed")
        << s
        << kToDirectory + QStringList{"EPSV", "STOR qen1.html", "EPSV", "STOR index.html", "QUIT"}
        << QStringList{} << false << kTwoFailed << QStringList{"qen1.html: ", "index.html: "};

    s = PeerScript();
    s.client = Passive();
    // No STOR appears in the transcript: in passive mode the data connection must stand before the
    // command goes out, and here it never does. The control connection is untouched, so the second
    // page tries too and QUIT follows.
    s.replies["EPSV"] = "229 Entering Extended Passive Mode (|||1|)\r\n";  // nothing listens there
    QTest::newRow("passive port that refuses")
        << s << kToDirectory + QStringList{"EPSV", "EPSV", "QUIT"} << QStringList{} << false << kTwoFailed
        << QStringList{"qen1.html: geen dataverbinding met 127.0.0.1 poort 1: "};

    s = PeerScript();
    s.client = Passive();
    // The passive counterpart of the 421 row above: one store is tried, then the session is over
    // and the second page is not sent.
    s.midway = PeerScript::Midway::Reply421;
    QTest::newRow("passive, 421 during the transfer")
        << s << kToDirectory + QStringList{"EPSV", "STOR qen1.html"} << QStringList{} << false << kTwoFailed
        << QStringList{"qen1.html: 421 Service not available", "index.html: geen verbinding meer met de server"};

    // Explicit TLS refused: the run stops, and neither user name nor password goes out.
    s = PeerScript();
    // The AUTH line is the whole transcript. Falling back to an open log-on would show here as a
    // USER line.
    s.client.security = ConnectionSettings::Security::Ftps;
    s.replies["AUTH"] = "502 Command not implemented.\r\n";
    QTest::newRow("AUTH TLS refused") << s << QStringList{"AUTH TLS"} << QStringList{} << false << "Login failure"
                                      << QStringList{"de server weigert een versleutelde verbinding (AUTH TLS): 502"};

    s = PeerScript();
    // The count in the log is 4 characters of code and blank plus 5000 letters, 5004 in all. The
    // second text starts with an exclamation mark, so a run of 400 letters must not appear: the
    // line has to be cut before that.
    s.replies["PASS"] = "530 " + QByteArray(5000, 'y') + "\r\n";
    QTest::newRow("530 of 5000 characters") << s << kLogOn.mid(0, 2) << QStringList{} << false << "Login failure"
                                            << QStringList{"... (5004 tekens)", "!" + QString(400, 'y')};
}

void TstPublishScripted::scenarios()
{
    // The sizes belong to the rows: 70000 and 3000 lie on either side of the 35000 of readOnly and
    // both above the 1000 of keepOnly, and they recur in the expected texts.
    RunScenario({{QStringLiteral("qen1.html"), 70000}, {QStringLiteral("index.html"), 3000}});
}

void TstPublishScripted::RunScenario(const QList<QPair<QString, int>> &pages)
{
    // The fetches use the current row of whichever slot called. A failed check returns from this
    // function only, so a caller must not rely on the result in code after the call.
    QFETCH(PeerScript, script);
    QFETCH(QStringList, transcript);
    QFETCH(QStringList, arrived);
    QFETCH(bool, published);
    QFETCH(QString, status);
    QFETCH(QStringList, logged);

    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    // These values appear as 1 and 1.5 seconds in the texts the rows expect, so change them
    // together. They are short to keep the silent-server rows quick, yet well above the 200 ms
    // between keep-alive lines.
    FtpTimeouts timeouts;
    timeouts.logOnMs = 1500;
    timeouts.fileMs = 1500;
    timeouts.acceptMs = 1000;
    timeouts.sendReadyMs = 1500;
    fx.publisher.SetTimeouts(timeouts);
    // The settings belong to the row and must be in place before PublishSite, which logs on with
    // them.
    fx.publisher.FTP().SetConnectionSettings(script.client);
    for (const auto &[name, size] : pages)
        fx.AddPage(name, size);

    QCOMPARE(fx.publisher.PublishSite(fx.runValues, fx.feedback), published);

    // The peer reads what was sent last (QUIT) on the event loop.
    QTRY_COMPARE(WithoutPortNumbers(peer.transcript).join(" / "), transcript.join(" / "));
    // Only the pages named are compared, so leaving a name out does not check here that the page
    // is absent. The test on the local copies below covers that side. The comparison sits in
    // QVERIFY2 so that a failure names the page.
    for (const QString &name : arrived)
        QVERIFY2(peer.received.value(name) == fx.pages.value(name), qPrintable(name));
    const QString log = fx.Log();
    // In the rows this text stands for the start of the status. What is shown must go on with a
    // colon and a reason, more than the 15 characters of the prefix.
    if (status == QLatin1String("Login failure")) {
        // The reason follows, as the log has it.
        const QString shown = fx.feedback.statuses.last();
        QVERIFY2(shown.startsWith(QLatin1String("Login failure: ")) && shown.size() > 15, qPrintable(shown));
        // The first 40 characters of the reason are enough to find it in the log.
        QVERIFY2(log.contains(shown.mid(15).left(40)), qPrintable(shown + QStringLiteral(" not in:\n") + log));
    } else {
        QCOMPARE(fx.feedback.statuses.last(), status);
    }
    // A page stays local unless it arrived and the run counted it.
    for (const QString &name : fx.runValues.astrUploadFiles) {
        // Arriving is not enough: with 451 after the data both pages arrived, but the log names
        // them as failed, so their local copies must still exist. With half a page read,
        // index.html arrived and is not named, so its copy must be gone even though the run as a
        // whole failed.
        const bool stored =
            published || (arrived.contains(name) && !log.contains(QStringLiteral("Niet gepubliceerd: ") + name));
        QCOMPARE(fx.LocalExists(name), !stored);
    }
    for (const QString &text : logged) {
        if (text.startsWith(QLatin1Char('!')))  // a text the log must not hold
            QVERIFY2(!log.contains(text.mid(1)), qPrintable(text + QStringLiteral(" in:\n") + log));
        else
            QVERIFY2(log.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + log));
    }
    // Holds for every row, including the ones where the server sends the password back in its
    // reply.
    QVERIFY(!log.contains(QStringLiteral("geheim42")));
    // The busy state must be taken back however the run ended, also after a refused log-on or a
    // lost connection.
    QVERIFY(!fx.feedback.busyNow);
}

// Four problem pages and the index. A phase of four pages or more is proven by one listing
// after its stores (no SIZE a page); the index alone, fewer pages than the listing's three
// round trips, by a SIZE after its store.
void TstPublishScripted::listingProof_data()
{
    ScenarioColumns();
    const QStringList problems{"qen1.html", "qen2.html", "qen3.html", "qen4.html"};
    const QByteArray features = "211-Features:\r\n MLST type*;size*;\r\n SIZE\r\n211 End\r\n";
    // For qen1.html this gives type=file;size=7000; and then the name, with the same size for the
    // others and 5 for qen2.html. These sizes must match the page sizes in listingProof.
    QByteArray listed;  // a page listed short (qen2): the others' sizes as sent
    for (const QString &name : problems)
        listed += "type=file;size=" + QByteArray(name == QLatin1String("qen2.html") ? "5" : "7000") + "; "
                  + name.toUtf8() + "\r\n";
    const QString shortPage = QStringLiteral("Niet gepubliceerd: qen2.html: de server heeft 5 bytes van qen2.html, 7000 verzonden");
    // No SIZE after these stores: the listing at the end of the phase takes its place.
    QStringList stores;
    for (const QString &name : problems)
        stores += Store(name, false);

    // Several sessions (the peer takes one): the sizes are proven before the renames, and a
    // page listed short is not renamed.
    PeerScript s;
    s.client.stored = true;
    s.client.verbindingen = 2;
    s.replies["FEAT"] = features;
    // The old pages, each at a size of 1. They are what makes the run choose temporary names, and
    // taking one of them for the new page would show as a wrong size.
    QByteArray temporaries;
    for (const QString &name : problems)
        temporaries += "type=file;size=1; " + name.toUtf8() + "\r\n";
    // The peer gives this same text to both MLSD commands, so it must serve two purposes. In the
    // first listing the temporary names are leftovers to delete, and in the second they prove the
    // new stores. The line for index.html sends that page by a temporary name as well.
    s.listing = QByteArray(listed).replace(".html;", ".html").replace(".html\r\n", ".html.helpqen-tmp\r\n") + temporaries
                + "type=file;size=1; index.html\r\n";
    // qen2.html is missing because 5 of its 7000 bytes are listed. Its old page therefore stays in
    // place on the server.
    QStringList renamed;
    for (const QString &name : QStringList{"qen1.html", "qen3.html", "qen4.html"})
        renamed << QStringLiteral("RNFR %1.helpqen-tmp").arg(name) << QStringLiteral("RNTO ") + name;
    // All four are deleted before the first store, also the one whose size would be right: a
    // leftover from a stopped run proves nothing about this one.
    QStringList leftovers;
    for (const QString &name : problems)
        leftovers << QStringLiteral("DELE %1.helpqen-tmp").arg(name);
    QStringList temporaryStores;
    for (const QString &name : problems)
        temporaryStores += Store(name + QStringLiteral(".helpqen-tmp"), false);
    // Four stores, one listing, then three renames. The index is a phase by itself and goes
    // through store, SIZE and rename in turn.
    QTest::newRow("sizes proven by one listing, then the renames")
        << s
        << kLogOn + QStringList{"CWD /www/", "PORT 127,0,0,1,*", "MLSD"} + leftovers + QStringList{"TYPE I"}
               + temporaryStores + QStringList{"PORT 127,0,0,1,*", "MLSD"} + renamed
               + Store("index.html.helpqen-tmp")
               + QStringList{"RNFR index.html.helpqen-tmp", "RNTO index.html", "QUIT"}
        << QStringList{"qen1.html", "qen3.html", "qen4.html", "index.html"} << false
        << "1 van 5 pagina's niet gepubliceerd (zie helpqen.LOG)" << QStringList{shortPage};

    // One connection, no Verbinding row.
    s = PeerScript();
    // Without a stored connection row there is no listing at the start and no rename, so the only
    // MLSD is the one that proves the phase. The sizes it gives are final: the short page fails
    // without a SIZE.
    s.replies["FEAT"] = features;
    s.listing = listed;
    QTest::newRow("one connection, sizes proven by a listing a phase")
        << s << kToDirectory + stores + QStringList{"PORT 127,0,0,1,*", "MLSD"} + Store("index.html") + QStringList{"QUIT"}
        << QStringList{"qen1.html", "qen3.html", "qen4.html", "index.html"} << false
        << "1 van 5 pagina's niet gepubliceerd (zie helpqen.LOG)" << QStringList{shortPage};
    // This row builds on the script before it and takes out one line, which must match the text
    // made above exactly. A page that the MLSD does not show fails at once, unlike with LIST,
    // where SIZE would still be asked.
    s.listing = QByteArray(listed).replace("type=file;size=5; qen2.html\r\n", "");
    QTest::newRow("one connection, a page the listing lacks")
        << s << kToDirectory + stores + QStringList{"PORT 127,0,0,1,*", "MLSD"} + Store("index.html") + QStringList{"QUIT"}
        << QStringList{"qen1.html", "qen3.html", "qen4.html", "index.html"} << false
        << "1 van 5 pagina's niet gepubliceerd (zie helpqen.LOG)"
        << QStringList{"Niet gepubliceerd: qen2.html: de server toont qen2.html niet"};
    // The features still promise MLSD, so the run tries it, and the refusal comes only when it is
    // used. NLST gives names without sizes, which is why every page is then asked about by SIZE.
    s.listing.clear();
    s.replies["MLSD"] = "500 MLSD not understood.\r\n";
    // MLSD refused though offered: listed by NLST from then on, sizes asked by SIZE.
    QStringList asked;
    for (const QString &name : problems)
        asked << QStringLiteral("SIZE ") + name;
    QTest::newRow("one connection, the listing refused: SIZE instead")
        << s
        << kToDirectory + stores + QStringList{"PORT 127,0,0,1,*", "MLSD", "PORT 127,0,0,1,*", "NLST"} + asked
               + Store("index.html") + QStringList{"QUIT"}
        << problems + QStringList{"index.html"} << true << "Ready" << QStringList{};
}

void TstPublishScripted::listingProof()
{
    // Four pages before the index are just enough for a phase to be proven by a listing. With one
    // fewer, the transcripts above would hold a SIZE per page instead.
    RunScenario({{QStringLiteral("qen1.html"), 7000},
                 {QStringLiteral("qen2.html"), 7000},
                 {QStringLiteral("qen3.html"), 7000},
                 {QStringLiteral("qen4.html"), 7000},
                 {QStringLiteral("index.html"), 3000}});
}

void TstPublishScripted::deletionsAndFolders_data()
{
    QTest::addColumn<PeerScript>("script");
    // The log-on and CWD are the same in every row, so the test puts them in front and the rows
    // start with what follows.
    QTest::addColumn<QStringList>("after");      // the transcript after the log-on and CWD
    QTest::addColumn<bool>("published");
    QTest::addColumn<QStringList>("deleted");    // astrDeletedFiles
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("logged");

    const QStringList pages = Store("zoekindex/part-aa.js") + Store("zoekindex/part-ab.js") + Store("index.html");
    // The folder is made before the first store, since a STOR into a missing folder is refused.
    // Both parts share it, so MKD is sent once.
    const QStringList mkdPages = QStringList{"MKD zoekindex", "TYPE I"} + pages;
    // Old pages go last, after the index too. Until then a page still on the server may link to
    // them.
    const QStringList deletions = {"DELE qen7.html", "DELE qen8.html", "DELE zoekindex/part-zz.js"};
    PeerScript s;
    QTest::newRow("all confirmed") << s << mkdPages + deletions + QStringList{"QUIT"} << true
                                   << QStringList{"qen7.html", "qen8.html", "zoekindex/part-zz.js"} << "Ready"
                                   << QStringList{};

    // A 550 to DELE is checked with SIZE, which the peer lists among its features.
    const QStringList checkedDeletions = {"DELE qen7.html", "DELE qen8.html", "SIZE qen8.html", "DELE zoekindex/part-zz.js"};
    s = PeerScript();
    // The peer does not hold this file, so the SIZE that follows tells no size. The page counts as
    // deleted, because what was wanted is already so.
    s.repliesByLine["DELE qen8.html"] = "550 qen8.html: No such file.\r\n";
    // A 550 to MKD does not say whether the folder exists. It is not taken as a failure: the
    // stores that follow show whether the folder can be used.
    s.repliesByLine["MKD zoekindex"] = "550 zoekindex: File exists.\r\n";
    QTest::newRow("already gone, folder already there")
        << s << mkdPages + checkedDeletions + QStringList{"QUIT"} << true
        << QStringList{"qen7.html", "qen8.html", "zoekindex/part-zz.js"} << "Ready" << QStringList{};

    s = PeerScript();
    s.repliesByLine["DELE qen8.html"] = "550 qen8.html: Permission denied.\r\n";
    // The same 550 as in the row before, but now SIZE tells 5120 bytes. The file is there, so it
    // stays off the deleted list and the run counts as failed, while the deletion after it is
    // still done.
    s.repliesByLine["SIZE qen8.html"] = "213 5120\r\n";
    QTest::newRow("550 to a file that is still there")
        << s << mkdPages + checkedDeletions + QStringList{"QUIT"} << false
        << QStringList{"qen7.html", "zoekindex/part-zz.js"}
        << "1 van 3 oude pagina's niet verwijderd (zie helpqen.LOG)"
        << QStringList{"Niet verwijderd van de server: qen8.html: 550 qen8.html: Permission denied."};

    // Each server is asked with what it offers; with nothing else, a listing.
    struct Check {
        const char *row;
        QByteArray feat;
        QString ask;
        QByteArray answer;
        bool still;
    };
    // The first row offers SIZE too, yet MLST is expected, so MLST goes before SIZE. Without
    // either, MDTM will do, and with no features at all the name is looked up in an NLST.
    const QList<Check> checks = {
        {"checked with MLST", "211-Features:\r\n MLST size*;modify*;\r\n SIZE\r\n211 End\r\n", "MLST qen8.html",
         "250-Listing qen8.html\r\n size=5120; qen8.html\r\n250 End\r\n", true},
        {"checked with MDTM", "211-Features:\r\n MDTM\r\n211 End\r\n", "MDTM qen8.html", "550 No such file.\r\n", false},
        {"checked by a listing, still there", "211 No features\r\n", "NLST", "qen1.html\r\nqen8.html\r\n", true},
        {"checked by a listing, gone", "211 No features\r\n", "NLST", "qen1.html\r\n", false},
    };
    for (const Check &check : checks) {
        s = PeerScript();
        s.replies["FEAT"] = check.feat;
        s.repliesByLine["DELE qen8.html"] = "550 qen8.html: Permission denied.\r\n";
        QStringList asked{check.ask};
        if (check.feat.contains("MLST"))  // the listings that prove the pages show them too
            for (const char *name : {"qen7.html", "qen8.html", "zoekindex/part-zz.js"})
                s.held.insert(QString::fromLatin1(name), QByteArray(5120, 'x'));
        // A listing does not come as a reply on the control connection but over a data connection.
        // The answer therefore goes into the peer's listing, and the transcript has a PORT before
        // the command.
        if (check.ask == QLatin1String("NLST")) {
            s.listing = check.answer;
            asked = QStringList{"PORT 127,0,0,1,*", "NLST"};
        } else {
            s.repliesByLine[check.ask] = check.answer;
        }
        // The pattern keeps the lines that do not begin with SIZE, since a server that does not
        // offer it is not asked for it after the stores either.
        QStringList stores = pages;
        if (!check.feat.contains("SIZE"))
            stores = stores.filter(QRegularExpression(QStringLiteral("^(?!SIZE)")));
        // The check comes directly after the DELE that was refused and before the next one. If the
        // file turns out to be there, the run is not published, and the name is left out of the
        // deleted list.
        QTest::newRow(check.row) << s
                                 << QStringList{"MKD zoekindex", "TYPE I"} + stores
                                        + QStringList{"DELE qen7.html", "DELE qen8.html"} + asked
                                        + QStringList{"DELE zoekindex/part-zz.js", "QUIT"}
                                 << !check.still
                                 << (check.still ? QStringList{"qen7.html", "zoekindex/part-zz.js"}
                                                 : QStringList{"qen7.html", "qen8.html", "zoekindex/part-zz.js"})
                                 << (check.still ? QStringLiteral("1 van 3 oude pagina's niet verwijderd (zie helpqen.LOG)")
                                                 : QStringLiteral("Ready"))
                                 << QStringList{};
    }

    s = PeerScript();
    // Only a 550 leaves open whether the file exists. A 450 or 530 is a plain refusal, so no check
    // follows, and the last deletion goes ahead as usual.
    s.repliesByLine["DELE qen7.html"] = "450 qen7.html: busy, try again.\r\n";
    s.repliesByLine["DELE qen8.html"] = "530 Not allowed for geheim42.\r\n";
    QTest::newRow("refused deletions") << s << mkdPages + deletions + QStringList{"QUIT"} << false
                                       << QStringList{"zoekindex/part-zz.js"}
                                       << "2 van 3 oude pagina's niet verwijderd (zie helpqen.LOG)"
                                       << QStringList{"Niet verwijderd van de server: qen7.html: 450 qen7.html: busy",
                                                      "qen8.html: 530 Not allowed for ***"};

    s = PeerScript();
    // The connection ends at the first DELE, so the other two are never sent, but they count as
    // not deleted: 3 of 3. The pages were stored before and are not affected.
    s.repliesByLine["DELE qen7.html"] = "421 Closing.\r\n";
    QTest::newRow("421 among the deletions")
        << s << mkdPages + QStringList{"DELE qen7.html"} << false << QStringList{}
        << "3 van 3 oude pagina's niet verwijderd (zie helpqen.LOG)"
        << QStringList{"qen7.html: 421 Closing.", "qen8.html: geen verbinding meer met de server"};

    s = PeerScript();
    // The failed MKD alone does not stop the run: both stores are tried and refused one by one,
    // and index.html still goes up. No DELE appears in the transcript, so the deleted list is
    // empty.
    s.repliesByLine["MKD zoekindex"] = "550 zoekindex: Permission denied.\r\n";
    s.repliesByLine["STOR zoekindex/part-aa.js"] = "553 Could not create file.\r\n";
    s.repliesByLine["STOR zoekindex/part-ab.js"] = "553 Could not create file.\r\n";
    // Pages that stayed behind may have old copies that link to the old pages: those stay
    // on the server, and on the list, until a run publishes everything.
    QTest::newRow("folder cannot be made")
        << s
        << QStringList{"MKD zoekindex", "TYPE I", "PORT 127,0,0,1,*", "STOR zoekindex/part-aa.js", "PORT 127,0,0,1,*",
                       "STOR zoekindex/part-ab.js"}
               + Store("index.html") + QStringList{"QUIT"}
        << false << QStringList{}
        << "2 van 3 pagina's niet gepubliceerd (zie helpqen.LOG)"
        << QStringList{"Niet gepubliceerd: zoekindex/part-aa.js: 553 Could not create file.",
                       "3 oude pagina's blijven op de server tot alle pagina's gepubliceerd zijn"};
}

void TstPublishScripted::deletionsAndFolders()
{
    QFETCH(PeerScript, script);
    QFETCH(QStringList, after);
    QFETCH(bool, published);
    QFETCH(QStringList, deleted);
    QFETCH(QString, status);
    QFETCH(QStringList, logged);
    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    // The local folder must be there before AddPage can write the two parts in it.
    QVERIFY(QDir(fx.runValues.strHtmlDir).mkpath(QStringLiteral("zoekindex")));
    fx.AddPage(QStringLiteral("zoekindex/part-aa.js"), 5000);
    fx.AddPage(QStringLiteral("zoekindex/part-ab.js"), 40000);
    fx.AddPage(QStringLiteral("index.html"), 800);
    fx.runValues.astrDeleteFiles = QStringList{"qen7.html", "qen8.html", "zoekindex/part-zz.js"};
    // An entry left from before must be gone afterwards. No row expects it, so a run that added to
    // the list instead of starting it anew would fail.
    fx.runValues.astrDeletedFiles = QStringList{"from an earlier run"};

    QCOMPARE(fx.publisher.PublishSite(fx.runValues, fx.feedback), published);

    QTRY_COMPARE(WithoutPortNumbers(peer.transcript).join(" / "), (kLogOn + QStringList{"CWD /www/"} + after).join(" / "));
    // Compared as a whole and in order, since this list decides which names need no deletion in a
    // later run.
    QCOMPARE(fx.runValues.astrDeletedFiles, deleted);
    QCOMPARE(fx.feedback.statuses.last(), status);
    // Unconfirmed deletions fail the run, but the pages themselves went up.
    const bool pagesFailed = status.contains(QLatin1String("pagina's niet gepubliceerd"));
    if (!pagesFailed)
        for (const QString &name : fx.runValues.astrUploadFiles)
            QCOMPARE(peer.received.value(name), fx.pages.value(name));
    QCOMPARE(fx.LocalExists(QStringLiteral("index.html")), false);
    // The parts stay local only when they failed. The index went up in every row, so its local
    // copy is gone in all of them.
    QCOMPARE(fx.LocalExists(QStringLiteral("zoekindex/part-aa.js")), pagesFailed);
    const QString log = fx.Log();
    for (const QString &text : logged)
        QVERIFY2(log.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + log));
    QVERIFY(!log.contains(QStringLiteral("geheim42")));
}

void TstPublishScripted::overallDeadlineEndsASlowTransfer()
{
    // Bytes keep going out, so the no-progress clock never runs out; the command's own
    // deadline ends it.
    PeerScript script;
    script.slowReader = true;
    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    FtpTimeouts timeouts;
    // fileMs limits the time without progress and commandMs the whole command. The peer keeps
    // reading, so the first never passes, and the 5 seconds in the log can only come from the
    // second.
    timeouts.fileMs = 2500;
    timeouts.commandMs = 5000;
    fx.publisher.SetTimeouts(timeouts);
    // The page needs more than twice the 5 seconds allowed, so it is cut off well before its end,
    // also on a machine that is somewhat faster.
    fx.AddPage(QStringLiteral("qen1.html"), 40 * 1024 * 1024);  // some 12 seconds at the peer's pace

    QVERIFY(!fx.publisher.PublishSite(fx.runValues, fx.feedback));

    QVERIFY2(fx.Log().contains(QStringLiteral("qen1.html: de opdracht duurde langer dan 5 seconden")), qPrintable(fx.Log()));
    QVERIFY(fx.LocalExists(QStringLiteral("qen1.html")));
    // Some bytes did arrive. Without this, a transfer that never started would pass the test as
    // well.
    QVERIFY(peer.received.value(QStringLiteral("qen1.html")).size() > 0);
}

void TstPublishScripted::slowServerTakingThePageIsProgress()
{
    // The whole page fits in the socket buffers at once, so it leaves this side long after its
    // last write; a server taking it at its pace is making progress all that time.
    PeerScript script;
    script.slowReader = true;
    // 1536 KiB at this pace takes nearly 4 seconds, well over the 1500 ms of fileMs. If progress
    // were counted from the last write on this side, the page would fail here, while the 60
    // seconds of commandMs leave ample room.
    script.slowReaderBytes = 8192;  // some 400 KB a second
    ScriptedFtpPeer peer(script);
    PublishFixture fx;
    fx.runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    FtpTimeouts timeouts;
    timeouts.fileMs = 1500;
    timeouts.commandMs = 60000;
    fx.publisher.SetTimeouts(timeouts);
    const QByteArray page = fx.AddPage(QStringLiteral("qen1.html"), 1536 * 1024);

    QVERIFY2(fx.publisher.PublishSite(fx.runValues, fx.feedback), qPrintable(fx.Log()));

    QVERIFY(!fx.LocalExists(QStringLiteral("qen1.html")));
    // Checks the bytes as well as the result, so that a page given up halfway cannot pass as
    // published.
    QCOMPARE(peer.received.value(QStringLiteral("qen1.html")), page);
}

void TstPublishScripted::textModeSendsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("CR LF lines") << QByteArray("a\r\nbc\r\n") << QByteArray("a\r\nbc\r\n");
    QTest::newRow("last line without end") << QByteArray("a\r\nbc") << QByteArray("a\r\nbc\r\n");
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    // Only a CR ends a line, so the whole file is one line here. Its LFs go out as they are, and
    // CR LF is added at the end.
    QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\n") << QByteArray("a\nb\n\r\n");
    // An empty file has no line, so no line end is sent either.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // 31999 letters and the CR fill a block of 32000 bytes, and the LF opens the next. The two
    // must still count as one line end, or an extra empty line would arrive.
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
    // Written here and not by AddPage because the test depends on the exact line ends of the file.
    QFile page(fx.HtmlPath(QStringLiteral("notes.txt")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(file);
    page.close();
    // Talks to the connection directly, without PublishSite. The transcript therefore has no CWD,
    // TYPE or QUIT, only the log-on and the store.
    modFTP &ftp = fx.publisher.FTP();
    QVERIFY(ftp.LogOnServer(QStringLiteral("127.0.0.1:%1").arg(peer.Port()), QStringLiteral("helpdesk"),
                            QStringLiteral("geheim42"), 5000, fx.feedback));

    // The false selects text mode, in which line ends are rewritten on the way. SendCommand only
    // starts the store, and WaitForOutcome must follow before the result is looked at.
    QVERIFY(ftp.SendCommand(QStringLiteral("STOR notes.txt"), false, page.fileName()));
    QCOMPARE(ftp.WaitForOutcome(), modFTP::Outcome::Succeeded);

    QCOMPARE(peer.received.value(QStringLiteral("notes.txt")), sent);
    // Text mode: the size the server tells would not be the bytes sent, so none is asked.
    QCOMPARE(WithoutPortNumbers(peer.transcript), kLogOn + Store(QStringLiteral("notes.txt"), false));
    // The local file must be closed once the store is over, since an open file could not be
    // deleted on Windows.
    QVERIFY(!ftp.IsLocalFileOpen());
}

QTEST_GUILESS_MAIN(TstPublishScripted)
#include "tst_publish_scripted.moc"
