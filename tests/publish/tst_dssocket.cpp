// The socket control and the socket routines against real loopback connections.
#include "platform/dssocket/DsSocket.h"
#include "publish/modDSSock.h"
#include "tests/publish/OpensslCertificates.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"

#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using dssocket::DsSocket;
using dssocket::DsSocketError;

namespace {

// A loopback peer that takes one connection and collects what arrives.
struct Peer {
    QTcpServer server;
    // Becomes null by itself when the socket is deleted. It is null until the connection arrives,
    // which is why ConnectTo() waits for it.
    QPointer<QTcpSocket> socket;
    QByteArray received;
    bool closed = false;

    // The handlers keep a pointer to this object, so a Peer must stay where it was built.
    Peer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            // Sends small writes at once instead of gathering them, which lineMode() needs for its
            // separate chunks.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QIODevice::readyRead, [this] { received += socket->readAll(); });
            QObject::connect(socket, &QAbstractSocket::disconnected, [this] {
                // Takes what is still in the buffer before closed is set, so a test that has seen
                // closed can compare received right away.
                if (socket->isOpen())
                    received += socket->readAll();
                closed = true;
            });
        });
    }
    ~Peer()
    {
        // Cuts the signal connections, not the network link. The server is destroyed after
        // received and takes its socket with it; a disconnected signal at that moment would
        // otherwise write to a member that is already gone.
        if (socket)
            socket->disconnect();
    }
    quint16 Port() const { return server.serverPort(); }
};

// Waits for both ends, as the client can be connected before the peer has picked up its socket,
// and the tests use peer.socket directly after this.
void ConnectTo(DsSocket &client, Peer &peer)
{
    // Port and address must be set before ActionConnect, which uses them.
    client.SetRemotePort(peer.Port());
    client.SetRemoteDotAddr(QStringLiteral("127.0.0.1"));
    client.SetAction(DsSocket::ActionConnect);
    QVERIFY(EventWait::WaitFor([&] { return client.IsConnected() && peer.socket; }, 5000));
}

}  // namespace

// The slots share no state: each builds its own sockets, so they can also be run one at a time.
class TstDsSocket : public QObject {
    Q_OBJECT
private slots:
    void lineMode_data();
    void lineMode();
    void lineTooLongEndsConnection();
    void sendRefusesWhileFullThenSendReady();
    void closeIsGracefulAfterAllBytes();
    void acceptedConnectionMovesToAnotherInstance();
    void sendDataRetriesAndLogsFailures();
    void connectSocketResults();
    void sendBoundHoldsUnderTls();
};

// Each chunk is written by itself. Only the end-of-line character is taken off, so the lines that
// are expected keep their "\r".
void TstDsSocket::lineMode_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QList<QByteArray>>("lines");
    // The first line is complete only when the third chunk brings the "\n". The rest of that
    // chunk, "331 p", must be kept until "w\r\n" completes it.
    QTest::newRow("split across packets") << QList<QByteArray>{"220 he", "llo\r", "\n331 p", "w\r\n"} << false
                                          << QList<QByteArray>{"220 hello\r", "331 pw\r"};
    QTest::newRow("several in one") << QList<QByteArray>{"150 a\r\n226 b\r\n221 c\r\n"} << false
                                    << QList<QByteArray>{"150 a\r", "226 b\r", "221 c\r"};
    // "221 by" has no line end, but it must still be delivered when the peer closes.
    QTest::newRow("last line cut by the close") << QList<QByteArray>{"226 done\r\n221 by"} << true
                                                << QList<QByteArray>{"226 done\r", "221 by"};
}

void TstDsSocket::lineMode()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, closeAfter);
    QFETCH(QList<QByteArray>, lines);
    Peer peer;
    DsSocket client;
    client.SetLineMode(true);
    client.SetEndOfLineChar('\n');
    QList<QByteArray> got;
    QList<int> closes;
    connect(&client, &DsSocket::Receive, this, [&](const QByteArray &line) { got << line; });
    connect(&client, &DsSocket::Close, this, [&](int code, const QString &) { closes << code; });
    ConnectTo(client, peer);
    // The flush and the pause give each chunk the time to arrive alone. Without them TCP could
    // join the chunks, and the split lines would not be tested.
    for (const QByteArray &chunk : chunks) {
        peer.socket->write(chunk);
        peer.socket->flush();
        EventWait::Sleep(30);
    }
    if (closeAfter)
        peer.socket->disconnectFromHost();
    QTRY_COMPARE(got, lines);
    // A normal close by the peer is reported once, with code 0. Without a close no event may come,
    // which is checked after all lines are in.
    if (closeAfter)
        QTRY_COMPARE(closes, QList<int>{0});
    else
        QCOMPARE(closes, QList<int>{});
}

void TstDsSocket::lineTooLongEndsConnection()
{
    Peer peer;
    DsSocket client;
    client.SetLineMode(true);
    QList<int> closes;
    int lines = 0;
    connect(&client, &DsSocket::Receive, this, [&](const QByteArray &) { ++lines; });
    connect(&client, &DsSocket::Close, this, [&](int code, const QString &) { closes << code; });
    ConnectTo(client, peer);
    // One good line and then 70000 bytes without a line end. The good line must still be
    // delivered, hence the count of 1 below, and the rest must end the connection instead of being
    // gathered without limit.
    peer.socket->write("220 ok\n" + QByteArray(70000, 'x'));
    QTRY_COMPARE(closes, QList<int>{dssocket::kErrLineTooLong});
    QCOMPARE(lines, 1);
    // The control closes the connection itself; the peer did not.
    QVERIFY(!client.IsConnected());
}

void TstDsSocket::sendRefusesWhileFullThenSendReady()
{
    Peer peer;
    DsSocket client;
    int ready = 0;
    connect(&client, &DsSocket::SendReady, this, [&] { ++ready; });
    ConnectTo(client, peer);
    const QByteArray block(32000, 'a');
    int accepted = 0;
    int refusedWith = 0;
    // Nothing here runs the event loop between the calls, so the waiting bytes add up. Ten rounds
    // is only a stop in case no block is ever refused.
    for (int i = 0; i < 10 && refusedWith == 0; ++i) {
        try {
            client.Send(block);
            ++accepted;
        } catch (const DsSocketError &error) {
            refusedWith = error.Code();
        }
    }
    QCOMPARE(refusedWith, dssocket::kErrWouldBlock);
    // The fourth call finds 96000 bytes waiting and is refused.
    QCOMPARE(accepted, 3);  // 0, 32000 and 64000 bytes were waiting: within the bound
    // Polling runs the event loop, which lets the waiting bytes go out and SendReady come.
    QTRY_VERIFY(ready > 0);
    client.Send(block);
    // Three blocks from the loop and the one just sent, 128000 bytes in all: the refused block
    // must not have been taken in part.
    QTRY_COMPARE(peer.received.size(), qsizetype(4 * 32000));
    QTRY_COMPARE(client.BytesWritten(), qint64(4 * 32000));
}

void TstDsSocket::closeIsGracefulAfterAllBytes()
{
    Peer peer;
    DsSocket client;
    bool closeRaised = false;
    connect(&client, &DsSocket::Close, this, [&] { closeRaised = true; });
    ConnectTo(client, peer);
    QByteArray sent;
    // Two blocks stay within the bound, so neither is refused. Their different letters would show
    // a loss or a change of order.
    for (int i = 0; i < 2; ++i) {
        const QByteArray block(32000, char('a' + i));
        client.Send(block);
        sent += block;
    }
    // Asked for right after the sends, while bytes may still be waiting: they have to go out
    // before the connection ends.
    client.SetAction(DsSocket::ActionClose);
    QTRY_VERIFY(peer.closed);
    QCOMPARE(peer.received, sent);
    QCOMPARE(client.BytesWritten(), qint64(sent.size()));
    QVERIFY(!closeRaised);  // this side closed: no Close event
    QVERIFY_THROWS_EXCEPTION(DsSocketError, client.Send("x"));
}

void TstDsSocket::acceptedConnectionMovesToAnotherInstance()
{
    DsSocket listener;
    DsSocket carrier;
    // Port 0 lets the system choose; LocalPort() must then give the real number, which the clients
    // below connect to.
    listener.SetLocalPort(0);
    listener.SetLocalDotAddr(QStringLiteral("127.0.0.1"));
    listener.SetAction(DsSocket::ActionListen);
    QVERIFY(listener.IsListening());
    QCOMPARE(listener.LocalDotAddr(), QStringLiteral("127.0.0.1"));
    QVERIFY(listener.LocalPort() != 0);

    bool take = true;
    QList<int> ids;
    // The id has to be handed to another instance within this handler. The variable take lets the
    // same handler play a program that does not do so.
    connect(&listener, &DsSocket::Accept, this, [&](int id) {
        ids << id;
        if (take)
            carrier.SetSocketHandle(id);
    });
    QByteArray atCarrier;
    connect(&carrier, &DsSocket::Receive, this, [&](const QByteArray &data) { atCarrier += data; });

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE(ids.size(), 1);
    // Holds at once, without polling, because the handler moved the connection before it returned.
    QVERIFY(carrier.IsConnected());
    QCOMPARE(carrier.RemoteDotAddr(), QStringLiteral("127.0.0.1"));
    first.write("hello");
    QTRY_COMPARE(atCarrier, QByteArray("hello"));
    carrier.Send("back");
    // Connecting the reader after the send loses nothing, since the event loop does not run in
    // between.
    QByteArray atFirst;
    connect(&first, &QIODevice::readyRead, this, [&] { atFirst += first.readAll(); });
    QTRY_COMPARE(atFirst, QByteArray("back"));
    // An id can be used once: the connection already belongs to the carrier.
    QVERIFY_THROWS_EXCEPTION(DsSocketError, carrier.SetSocketHandle(ids.first()));

    // A connection nobody takes is closed.
    take = false;
    QTcpSocket second;
    bool secondClosed = false;
    connect(&second, &QAbstractSocket::disconnected, this, [&] { secondClosed = true; });
    second.connectToHost(QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE(ids.size(), 2);
    QTRY_VERIFY(secondClosed);
    // Each connection gets an id of its own, also when an earlier one has been taken.
    QVERIFY(ids[0] != ids[1]);
}

void TstDsSocket::sendDataRetriesAndLogsFailures()
{
    TempProgramDir dir(false);
    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    modDSSock dssock(objAlgemeen);
    Peer peer;
    DsSocket client;
    // The owner of the socket passes its event on to this flag, as connectSocketResults() does
    // with blnConnected.
    connect(&client, &DsSocket::SendReady, this, [&] { dssock.blnSendReady = true; });
    ConnectTo(client, peer);
    QByteArray sent;
    // 40 blocks of 32000 make 1280000 bytes. The letters run from A to Z and start again at the
    // 27th block, so a block that is lost, doubled or out of place shows in the comparison.
    for (int i = 0; i < 40; ++i) {  // far past the bound: SendData waits and retries
        const QByteArray block(32000, char('A' + i % 26));
        QVERIFY(dssock.SendData(client, block));
        sent += block;
    }
    QTRY_COMPARE(peer.received.size(), sent.size());
    QCOMPARE(peer.received, sent);

    // On a closed socket SendData() must return false and write a line to the log, where
    // DsSocket::Send() itself would throw.
    dssock.CloseSocket(client);
    QVERIFY(!dssock.SendData(client, "late"));
    QVERIFY(ReadFileBytes(objAlgemeen.LogFilePath()).contains("\tSendData Error: Geen verbinding\r\n"));
}

void TstDsSocket::connectSocketResults()
{
    TempProgramDir dir(false);
    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    modDSSock dssock(objAlgemeen);
    DsSocket client;
    connect(&client, &DsSocket::Connect, this, [&] { dssock.blnConnected = true; });

    Peer peer;
    // The spaces around the address are meant: a setting may hold them, and they must not reach
    // RemoteDotAddr().
    QCOMPARE(dssock.ConnectSocket(client, peer.Port(), QStringLiteral(" 127.0.0.1 "), 5000), modDSSock::kConnected);
    QCOMPARE(client.RemoteDotAddr(), QStringLiteral("127.0.0.1"));
    // The same control connects again without being closed first, and this time a name has to be
    // looked up.
    QCOMPARE(dssock.ConnectSocket(client, peer.Port(), QStringLiteral("localhost"), 5000), modDSSock::kConnected);
    QCOMPARE(client.RemoteDotAddr(), QStringLiteral("127.0.0.1"));  // IPv4 only: PORT needs it

    // Nobody listens: refused, without waiting out the time-out.
    const quint16 freePort = peer.Port();
    // The port was in use until now, so it is a real number where nothing listens any more.
    peer.server.close();
    QCOMPARE(dssock.ConnectSocket(client, freePort, QStringLiteral("127.0.0.1"), 60000), modDSSock::kConnectFailed);
    // Port 0 and an address of five parts cannot be connected to; they must give the same result
    // as a refusal and not an exception.
    QCOMPARE(dssock.ConnectSocket(client, 0, QStringLiteral("127.0.0.1"), 1000), modDSSock::kConnectFailed);
    QCOMPARE(dssock.ConnectSocket(client, 21, QStringLiteral("1.2.3.4.5"), 1000), modDSSock::kConnectFailed);
}

void TstDsSocket::sendBoundHoldsUnderTls()
{
    // With TLS the bytes wait a second time, encrypted: the bound must count those too, or
    // a slow peer makes a whole file pile up in memory.
    QTemporaryDir dir;
    OpensslCertificates certificates(dir.path());
    QString error;
    const auto made = certificates.MakeSelfSigned(QStringLiteral("peer"), QStringLiteral("IP:127.0.0.1"), &error);
    QVERIFY2(made, qPrintable(error));
    QFile keyFile(made->keyFile);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(made->certificateFile).value(0));
    // The key is read as an elliptic-curve key, so the type given here must match what
    // MakeSelfSigned() makes.
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    QSslServer server;
    server.setSslConfiguration(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QPointer<QSslSocket> peer;
    qint64 received = 0;
    bool reading = false;
    // This signal says that the connection is in the queue, so nextPendingConnection() has one to
    // give.
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
        peer = qobject_cast<QSslSocket *>(server.nextPendingConnection());
        // Together with the handler that leaves the data alone, this fills the buffers on the way
        // and makes the bytes pile up on the sending side.
        peer->setReadBufferSize(16 * 1024);  // a peer that hardly reads
        connect(peer, &QIODevice::readyRead, this, [&] {
            if (reading)
                received += peer->readAll().size();
        });
    });

    DsSocket client;
    bool encrypted = false;
    connect(&client, &DsSocket::Encrypted, this, [&] { encrypted = true; });
    int sendReady = 0;
    connect(&client, &DsSocket::SendReady, this, [&] { ++sendReady; });
    client.SetRemotePort(server.serverPort());
    client.SetRemoteDotAddr(QStringLiteral("127.0.0.1"));
    client.SetAction(DsSocket::ActionConnect);
    QVERIFY(EventWait::WaitFor([&] { return client.IsConnected(); }, 5000));
    // Encryption starts on a connection that already exists. The pin is what makes the self-signed
    // certificate acceptable.
    dssocket::TlsSettings tls;
    tls.verifyName = QStringLiteral("127.0.0.1");
    tls.pinnedFingerprint = made->fingerprint;
    client.StartClientEncryption(tls);
    QVERIFY(EventWait::WaitFor([&] { return encrypted; }, 5000));
    QCOMPARE(client.PeerCertificateFingerprint(), made->fingerprint);

    const QByteArray block(32000, 'x');
    qint64 queued = 0;
    bool refused = false;
    // The buffers of the system take an unknown amount first, so the loop runs until a refusal.
    // The 256 MiB only ends it when the bound does not work.
    while (!refused && queued < 256 * 1024 * 1024) {
        try {
            client.Send(block);
            queued += block.size();
        } catch (const DsSocketError &error) {
            QCOMPARE(error.Code(), dssocket::kErrWouldBlock);
            refused = true;
        }
        // Lets the bytes move on from the plain to the encrypted queue. Without this they would
        // all wait in the first one, and the case this test is about would not arise.
        QCoreApplication::processEvents();
    }
    QVERIFY2(refused, qPrintable(QStringLiteral("%1 bytes taken").arg(queued)));
    // A block is taken while the queue is still within the bound, so it may end up one block of
    // 32000 above it. The 4096 leave room for what encryption adds.
    QVERIFY2(client.BytesToWrite() <= client.SendBound() + block.size() + 4096,
             qPrintable(QString::number(client.BytesToWrite())));

    // Once the peer reads, the control takes data again.
    sendReady = 0;
    reading = true;
    // 0 means no limit on the read buffer.
    peer->setReadBufferSize(0);
    // Data that is already in the buffer has had its readyRead, so it must be fetched here by
    // hand.
    received += peer->readAll().size();
    QVERIFY(EventWait::WaitFor([&] { return sendReady > 0; }, 10000));
    // All bytes that were taken must arrive, and no more: the refused block is not in queued.
    QTRY_COMPARE_WITH_TIMEOUT(received, queued, 10000);
}

QTEST_GUILESS_MAIN(TstDsSocket)
#include "tst_dssocket.moc"
