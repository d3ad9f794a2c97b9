#pragma once
// One instance of the socket control: a TCP connection (made by connecting, or taken over
// from a listening instance by its socket handle) or a listener. Properties are set and
// read through the methods below; what happens on the wire comes back as signals, always
// from the event loop, never from inside the call that caused it.
//
// Text leaves in order through Send. Send refuses with kErrWouldBlock while more than
// SendBound() bytes wait unsent; SendReady follows when the control can take data again.
// In line mode Receive carries one line per signal, without its end-of-line character.
// With write at once, Send hands the bytes to the system before it returns instead of on
// the next turn of the event loop: for a conversation where every line is awaited by the
// peer, or a file that goes out in large blocks; not for many small writes.
//
// A connection can be secured (TLS, this side the client) at any point, as explicit FTPS
// does after its AUTH TLS: Encrypted follows, or Close with kErrTls and the reason.
#include "platform/dssocket/DsSocketError.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QTcpServer;
namespace dssocket {
class DeliveryProof;
}
class QSslSocket;

namespace dssocket {

// How a connection is secured. The certificate is checked against the system's trust
// store plus the CA file, and must name verifyName; with a pinned fingerprint exactly
// that certificate is accepted instead, whatever the trust store says.
struct TlsSettings {
    QString verifyName;
    QString caFile;             // PEM file of further trusted certificates, may be empty
    QString pinnedFingerprint;  // SHA-256, hex pairs with or without colons, any case
    QByteArray sessionTicket;   // the session of another connection to resume
};

class DsSocket : public QObject {
    Q_OBJECT
public:
    enum ActionCode { ActionClose = 1, ActionConnect = 2, ActionListen = 3 };

    static constexpr qint64 kDefaultSendBound = 64 * 1024;
    static constexpr int kDefaultMaxLineLength = 64 * 1024;

    explicit DsSocket(QObject *parent = nullptr);
    ~DsSocket() override;

    // 1 closes (a connection gracefully: what was sent still goes out first; a listener at
    // once), 2 connects to RemoteDotAddr or RemoteHost (whichever was written last) and
    // RemotePort, 3 listens on LocalDotAddr (empty: every IPv4 address) and LocalPort
    // (0: any free port). Throws DsSocketError when the action cannot even start.
    void SetAction(int action);

    void SetRemotePort(qint32 port) { remotePort_ = port; }
    qint32 RemotePort() const;
    void SetRemoteHost(const QString &host);
    QString RemoteHost() const { return remoteHost_; }
    void SetRemoteDotAddr(const QString &address);
    // The peer's dotted address while a connection is carried, else the value written.
    QString RemoteDotAddr() const;

    // Queues the bytes; throws kErrWouldBlock when too much waits unsent, kErrNotConnected
    // when no connection is carried.
    void Send(const QByteArray &data);

    void SetWriteAtOnce(bool on) { writeAtOnce_ = on; }
    void SetLineMode(bool on) { lineMode_ = on; }
    bool LineMode() const { return lineMode_; }
    void SetEndOfLineChar(char eol) { eol_ = eol; }
    char EndOfLineChar() const { return eol_; }

    // Before listening: the port and address to listen on. After listening, or while a
    // connection is carried: the ones in use.
    void SetLocalPort(quint16 port) { localPort_ = port; }
    quint16 LocalPort() const;
    void SetLocalDotAddr(const QString &address) { localDotAddr_ = address; }
    QString LocalDotAddr() const;

    // Takes over the connection that a listening instance announced with Accept.
    void SetSocketHandle(int socketId);

    // Starts the TLS handshake as the client on the connection carried. Throws
    // kErrNotConnected when there is none.
    void StartClientEncryption(const TlsSettings &settings);
    bool IsEncrypted() const;
    // The SHA-256 fingerprint ("AB:CD:...") of the certificate the peer showed in the last
    // handshake, accepted or not; empty when none came.
    QString PeerCertificateFingerprint() const { return peerFingerprint_; }
    // The session of this connection for another to resume; with TLS 1.3 it arrives some
    // time after the handshake. Empty when none (yet).
    QByteArray SessionTicket() const;
    bool IsTls13() const;

    // Ends an upload on the connection carried: every byte queued goes out, then the
    // half-close and the wait for the peer's orderly close (DeliveryProof.h). Delivered or
    // NotDelivered follows; the connection is no longer carried. Throws kErrNotConnected.
    void FinishSending();

    bool IsConnected() const;
    bool IsConnecting() const;
    bool IsListening() const;
    // Bytes queued by Send and not yet handed to the network (with TLS: before and after
    // encryption).
    qint64 BytesToWrite() const;
    // Bytes of the current (or last) connection not yet taken by the peer: queued here and in
    // the system's buffers. Still known while a close waits for them.
    qint64 Undelivered() const;
    // Bytes of the current (or last) connection handed to the network.
    qint64 BytesWritten() const { return bytesWritten_; }
    // The last error of the current (or last) connection, empty when none.
    QString LastError() const { return lastError_; }

    void SetSendBound(qint64 bytes) { sendBound_ = bytes; }
    qint64 SendBound() const { return sendBound_; }
    void SetMaxLineLength(int bytes) { maxLineLength_ = bytes; }

signals:
    void Connect();
    void SendReady();
    void Receive(const QByteArray &ReceiveData);
    // The peer closed, the connection broke, or a connect failed. ErrorCode 0: closed
    // normally by the peer. Not raised when this side closes.
    void Close(int ErrorCode, const QString &ErrorDesc);
    void Accept(int SocketID);
    void Encrypted();
    void Delivered();
    void NotDelivered(const QString &reason);

private:
    void Attach(QSslSocket *socket);
    void Detach();
    void CloseListener();
    void OnConnected();
    void OnReadyRead();
    void OnBytesWritten(qint64 bytes);
    void OnDisconnected();
    void OnError();
    void OnNewConnection();
    void ScheduleDelivery();
    void RaiseSendReady();
    void Deliver();
    bool TakeIncoming();
    void FailConnection(int code, const QString &description);
    void OnSslErrors();
    void OnEncrypted();
    void RaiseClose(int code, const QString &description);

    QPointer<QSslSocket> socket_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<DeliveryProof> proof_;
    qint32 remotePort_ = 0;
    QString remoteHost_;
    QString remoteDotAddr_;
    bool useDotAddr_ = false;
    quint16 localPort_ = 0;
    QString localDotAddr_;
    bool writeAtOnce_ = false;
    bool writing_ = false;            // inside Send: SendReady waits for the event loop
    bool sendReadyScheduled_ = false;
    bool lineMode_ = false;
    char eol_ = '\n';
    qint64 sendBound_ = kDefaultSendBound;
    int maxLineLength_ = kDefaultMaxLineLength;

    QByteArray incoming_;
    bool deliveryScheduled_ = false;
    bool closedByUs_ = false;
    bool peerClosed_ = false;
    int closeCode_ = 0;
    QString closeDesc_;
    bool closeRaised_ = false;
    bool sendRefused_ = false;
    qint64 bytesWritten_ = 0;
    QString lastError_;
    TlsSettings tls_;
    QString peerFingerprint_;
    QString tlsRefusal_;
};

}  // namespace dssocket
