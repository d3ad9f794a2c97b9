#include "platform/dssocket/DsSocket.h"

#include "platform/dssocket/CertificateReason.h"
#include "platform/dssocket/DeliveryProof.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>

namespace dssocket {

namespace {

// Connections accepted by a listener and not yet taken over by an instance, by the
// 16-bit handle that Accept announced.
QHash<int, QSslSocket *> &PendingConnections()
{
    static QHash<int, QSslSocket *> table;
    return table;
}

// Accepted connections arrive as TLS-capable sockets, so that they can be secured later.
class Listener : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

QString Fingerprint(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return QString();
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// Reading the system's store takes a good part of a second: once per program run.
const QList<QSslCertificate> &SystemCertificates()
{
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

QString PlainFingerprint(const QString &text)
{
    QString plain;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            plain += c.toUpper();
    return plain;
}

int RegisterPending(QSslSocket *socket)
{
    static int lastId = 0;
    auto &table = PendingConnections();
    do {
        lastId = lastId % 32767 + 1;
    } while (table.contains(lastId));
    table.insert(lastId, socket);
    return lastId;
}

QString Dotted(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

// Bytes of ours not yet acknowledged by the peer: in the socket's buffers and in the kernel's.
qint64 Undelivered(QSslSocket *socket)
{
    return socket->bytesToWrite() + socket->encryptedBytesToWrite()
           + UnacknowledgedBytes(int(socket->socketDescriptor()));
}

// A descriptor closed while bytes still wait to go out turns into a reset as soon as the
// peer sends anything (under TLS 1.3 the session tickets that follow the handshake), and a
// reset throws away what was still waiting: the peer gets a cut-off file. So the close
// (close_notify, then FIN) waits until the peer has every byte, reading meanwhile.
void CloseWhenDelivered(QSslSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState || socket->property("closeAwaited").toBool())
        return;
    if (Undelivered(socket) == 0) {
        socket->disconnectFromHost();
        return;
    }
    socket->setProperty("closeAwaited", true);
    // Looked at whenever the socket hands bytes on, and on a timer while only the system's
    // buffer still holds some (it tells nobody when the peer acknowledges them).
    auto *poll = new QTimer(socket);
    poll->setTimerType(Qt::PreciseTimer);  // a coarse first look would cost every page
    poll->setInterval(1);
    const QDeadlineTimer deadline(60000);  // a peer that stops reading: close all the same
    const auto check = [socket, poll, deadline] {
        if (!poll->isActive())
            return;
        if (socket->state() == QAbstractSocket::ConnectedState && Undelivered(socket) > 0 && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->disconnectFromHost();
    };
    QObject::connect(poll, &QTimer::timeout, socket, [poll, check] {
        poll->setInterval(std::min(poll->interval() * 2, 50));  // a long tail is looked at less often
        check();
    });
    QObject::connect(socket, &QIODevice::bytesWritten, poll, check);
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, poll, check);
    poll->start();
}

// Lets a connection nobody carries any more finish its graceful close on its own. It is
// the application's child meanwhile, so that one still closing when the program ends is
// freed with the application object instead of being lost.
void LetGo(QSslSocket *socket)
{
    socket->setParent(QCoreApplication::instance());
    if (socket->state() != QAbstractSocket::UnconnectedState)
        CloseWhenDelivered(socket);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never reads must not keep the object alive for ever.
    QTimer::singleShot(60000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

}  // namespace

DsSocket::DsSocket(QObject *parent) : QObject(parent) {}

DsSocket::~DsSocket()
{
    CloseListener();
    if (socket_) {
        socket_->disconnect(this);
        LetGo(socket_);
    }
}

void DsSocket::SetRemoteHost(const QString &host)
{
    remoteHost_ = host;
    useDotAddr_ = false;
}

void DsSocket::SetRemoteDotAddr(const QString &address)
{
    remoteDotAddr_ = address;
    useDotAddr_ = true;
}

qint32 DsSocket::RemotePort() const
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        return socket_->peerPort();
    return remotePort_;
}

QString DsSocket::RemoteDotAddr() const
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        return Dotted(socket_->peerAddress());
    return remoteDotAddr_;
}

quint16 DsSocket::LocalPort() const
{
    if (IsListening())
        return server_->serverPort();
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        return socket_->localPort();
    return localPort_;
}

QString DsSocket::LocalDotAddr() const
{
    if (IsListening())
        return Dotted(server_->serverAddress());
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        return Dotted(socket_->localAddress());
    return localDotAddr_;
}

bool DsSocket::IsConnected() const
{
    return socket_ && !closedByUs_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool DsSocket::IsConnecting() const
{
    return socket_ && !closedByUs_
           && (socket_->state() == QAbstractSocket::HostLookupState
               || socket_->state() == QAbstractSocket::ConnectingState);
}

bool DsSocket::IsListening() const
{
    return server_ && server_->isListening();
}

qint64 DsSocket::Undelivered() const
{
    if (!socket_ && proof_)
        return proof_->Undelivered();
    return socket_ && socket_->state() != QAbstractSocket::UnconnectedState ? dssocket::Undelivered(socket_) : 0;
}

qint64 DsSocket::BytesToWrite() const
{
    // With TLS the bytes wait twice: before and after encryption.
    return socket_ ? socket_->bytesToWrite() + socket_->encryptedBytesToWrite() : 0;
}

void DsSocket::SetAction(int action)
{
    switch (action) {
    case ActionClose:
        CloseListener();
        proof_.reset();
        incoming_.clear();
        if (socket_ && !closedByUs_) {
            closedByUs_ = true;
            if (socket_->state() == QAbstractSocket::HostLookupState
                || socket_->state() == QAbstractSocket::ConnectingState)
                socket_->abort();
            else if (socket_->state() != QAbstractSocket::UnconnectedState)
                CloseWhenDelivered(socket_);  // writes what is queued, then FIN
        }
        return;
    case ActionConnect: {
        if (remotePort_ < 1 || remotePort_ > 65535)
            throw DsSocketError(kErrInvalidArgument, QStringLiteral("Ongeldige poort %1").arg(remotePort_));
        const QString host = (useDotAddr_ ? remoteDotAddr_ : remoteHost_).trimmed();
        if (host.isEmpty())
            throw DsSocketError(kErrInvalidArgument, QStringLiteral("Geen adres om mee te verbinden"));
        if (useDotAddr_) {
            QHostAddress address;
            if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)
                throw DsSocketError(kErrInvalidArgument, QStringLiteral("Ongeldig adres %1").arg(host));
        }
        CloseListener();
        Attach(new QSslSocket(this));
        // PORT can only name IPv4 addresses, so the control connection stays on IPv4.
        socket_->connectToHost(host, static_cast<quint16>(remotePort_), QIODevice::ReadWrite,
                               QAbstractSocket::IPv4Protocol);
        return;
    }
    case ActionListen: {
        CloseListener();
        QHostAddress address(QHostAddress::AnyIPv4);
        if (!localDotAddr_.trimmed().isEmpty()
            && (!address.setAddress(localDotAddr_.trimmed())
                || address.protocol() != QAbstractSocket::IPv4Protocol))
            throw DsSocketError(kErrListen, QStringLiteral("Ongeldig lokaal adres %1").arg(localDotAddr_));
        server_ = std::make_unique<Listener>();
        if (!server_->listen(address, localPort_)) {
            const QString why = server_->errorString();
            server_.reset();
            throw DsSocketError(kErrListen, why);
        }
        connect(server_.get(), &QTcpServer::newConnection, this, &DsSocket::OnNewConnection);
        return;
    }
    default:
        throw DsSocketError(kErrInvalidArgument, QStringLiteral("Onbekende actie %1").arg(action));
    }
}

void DsSocket::Send(const QByteArray &data)
{
    if (!IsConnected())
        throw DsSocketError(kErrNotConnected, QStringLiteral("Geen verbinding"));
    if (BytesToWrite() > sendBound_) {
        sendRefused_ = true;
        throw DsSocketError(kErrWouldBlock, QStringLiteral("De zendbuffer is vol"));
    }
    if (socket_->write(data) != data.size())
        throw DsSocketError(kErrConnection, socket_->errorString());
    if (writeAtOnce_) {
        // flush() reports the bytes written at once; SendReady still comes from the loop.
        writing_ = true;
        socket_->flush();
        writing_ = false;
    }
}

void DsSocket::SetSocketHandle(int socketId)
{
    QSslSocket *socket = PendingConnections().take(socketId);
    if (!socket)
        throw DsSocketError(kErrBadHandle, QStringLiteral("Geen wachtende verbinding %1").arg(socketId));
    CloseListener();
    Attach(socket);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What arrived, or a close that came, before the take-over is delivered as usual.
    if (socket->bytesAvailable() > 0 || socket->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, [this, guard = QPointer<QSslSocket>(socket)] {
            if (!guard || guard != socket_)
                return;
            if (guard->state() == QAbstractSocket::ConnectedState)
                OnReadyRead();
            else
                OnDisconnected();
        });
}

void DsSocket::FinishSending()
{
    if (!IsConnected())
        throw DsSocketError(kErrNotConnected, QStringLiteral("Geen verbinding"));
    QSslSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    closedByUs_ = true;
    proof_ = std::make_unique<DeliveryProof>(socket);
    connect(proof_.get(), &DeliveryProof::Delivered, this, &DsSocket::Delivered);
    connect(proof_.get(), &DeliveryProof::NotDelivered, this, &DsSocket::NotDelivered);
}

void DsSocket::Attach(QSslSocket *socket)
{
    Detach();
    proof_.reset();
    socket_ = socket;
    socket->setParent(this);
    incoming_.clear();
    closedByUs_ = false;
    peerClosed_ = false;
    closeCode_ = 0;
    closeDesc_.clear();
    closeRaised_ = false;
    sendRefused_ = false;
    bytesWritten_ = 0;
    lastError_.clear();
    peerFingerprint_.clear();
    tlsRefusal_.clear();
    connect(socket, &QAbstractSocket::connected, this, &DsSocket::OnConnected);
    connect(socket, &QSslSocket::sslErrors, this, &DsSocket::OnSslErrors);
    connect(socket, &QSslSocket::encrypted, this, &DsSocket::OnEncrypted);
    connect(socket, &QIODevice::readyRead, this, &DsSocket::OnReadyRead);
    connect(socket, &QIODevice::bytesWritten, this, &DsSocket::OnBytesWritten);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { OnBytesWritten(0); });
    connect(socket, &QAbstractSocket::disconnected, this, &DsSocket::OnDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &DsSocket::OnError);
}

void DsSocket::Detach()
{
    if (!socket_)
        return;
    QSslSocket *old = socket_;
    socket_ = nullptr;
    old->disconnect(this);
    LetGo(old);
}

void DsSocket::CloseListener()
{
    if (server_) {
        server_->disconnect(this);
        server_->close();
        server_.reset();
    }
}

void DsSocket::OnConnected()
{
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit Connect();
}

bool DsSocket::TakeIncoming()
{
    if (!socket_ || closedByUs_)
        return false;
    incoming_ += socket_->readAll();
    if (lineMode_) {
        const qsizetype complete = incoming_.lastIndexOf(eol_) + 1;
        if (incoming_.size() - complete > maxLineLength_) {
            incoming_.truncate(complete);  // the complete lines before it still count
            FailConnection(kErrLineTooLong,
                           QStringLiteral("Regel langer dan %1 bytes ontvangen").arg(maxLineLength_));
            return false;
        }
    }
    return true;
}

void DsSocket::OnReadyRead()
{
    if (TakeIncoming())
        ScheduleDelivery();
}

void DsSocket::OnBytesWritten(qint64 bytes)
{
    bytesWritten_ += bytes;
    if (!socket_ || closedByUs_)
        return;
    const qint64 left = BytesToWrite();
    if (left == 0 || (sendRefused_ && left <= sendBound_)) {
        sendRefused_ = false;
        if (writing_)
            RaiseSendReady();
        else
            emit SendReady();
    }
}

void DsSocket::RaiseSendReady()
{
    if (sendReadyScheduled_)
        return;
    sendReadyScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            sendReadyScheduled_ = false;
            if (socket_ && !closedByUs_)
                emit SendReady();
        },
        Qt::QueuedConnection);
}

void DsSocket::OnDisconnected()
{
    if (closedByUs_ || peerClosed_)
        return;
    if (!TakeIncoming())
        return;
    peerClosed_ = true;
    closeCode_ = 0;
    closeDesc_ = QStringLiteral("De verbinding is door de andere kant gesloten");
    ScheduleDelivery();
}

void DsSocket::OnError()
{
    if (!socket_)
        return;
    lastError_ = socket_->errorString();
    if (closedByUs_ || peerClosed_)
        return;
    const QAbstractSocket::SocketError error = socket_->error();
    if (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError
        || error == QAbstractSocket::SslInvalidUserDataError) {
        FailConnection(kErrTls, tlsRefusal_.isEmpty() ? lastError_ : tlsRefusal_);
        return;
    }
    const bool normalClose = error == QAbstractSocket::RemoteHostClosedError;
    if (!TakeIncoming())
        return;
    peerClosed_ = true;
    closeCode_ = normalClose ? 0 : kErrConnection;
    closeDesc_ = normalClose ? QStringLiteral("De verbinding is door de andere kant gesloten") : lastError_;
    ScheduleDelivery();
}

void DsSocket::FailConnection(int code, const QString &description)
{
    lastError_ = description;
    peerClosed_ = true;
    closeCode_ = code;
    closeDesc_ = description;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    ScheduleDelivery();
}

void DsSocket::StartClientEncryption(const TlsSettings &settings)
{
    if (!IsConnected())
        throw DsSocketError(kErrNotConnected, QStringLiteral("Geen verbinding"));
    tls_ = settings;
    peerFingerprint_.clear();
    tlsRefusal_.clear();
    QSslConfiguration config = socket_->sslConfiguration();
    // A pinned certificate replaces the trust store, which then need not be loaded.
    QList<QSslCertificate> trusted;
    if (PlainFingerprint(settings.pinnedFingerprint).isEmpty()) {
        trusted = SystemCertificates();
        if (!settings.caFile.isEmpty())
            trusted += QSslCertificate::fromPath(settings.caFile, QSsl::Pem);
    }
    config.setCaCertificates(trusted);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Kept, so that another connection can resume this session.
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (!settings.sessionTicket.isEmpty())
        config.setSessionTicket(settings.sessionTicket);
    socket_->setSslConfiguration(config);
    socket_->setPeerVerifyName(settings.verifyName);
    socket_->startClientEncryption();
}

bool DsSocket::IsEncrypted() const
{
    return socket_ && socket_->isEncrypted();
}

QByteArray DsSocket::SessionTicket() const
{
    return socket_ ? socket_->sslConfiguration().sessionTicket() : QByteArray();
}

bool DsSocket::IsTls13() const
{
    return socket_ && socket_->sessionProtocol() == QSsl::TlsV1_3;
}

void DsSocket::OnSslErrors()
{
    if (!socket_)
        return;
    peerFingerprint_ = Fingerprint(socket_->peerCertificate());
    const QString pin = PlainFingerprint(tls_.pinnedFingerprint);
    if (!pin.isEmpty()) {
        if (pin == PlainFingerprint(peerFingerprint_))
            socket_->ignoreSslErrors();
        else
            tlsRefusal_ = QStringLiteral("het certificaat is niet het vastgelegde");
        return;
    }
    QStringList reasons;
    for (const QSslError &error : socket_->sslHandshakeErrors()) {
        const QString name = socket_->peerVerifyName().isEmpty() ? socket_->peerName() : socket_->peerVerifyName();
        const QString reason = CertificateReason(error, name);
        if (!reasons.contains(reason))
            reasons << reason;
    }
    tlsRefusal_ = reasons.join(QStringLiteral("; "));
}

void DsSocket::OnEncrypted()
{
    if (!socket_)
        return;
    peerFingerprint_ = Fingerprint(socket_->peerCertificate());
    const QString pin = PlainFingerprint(tls_.pinnedFingerprint);
    if (!pin.isEmpty() && pin != PlainFingerprint(peerFingerprint_)) {
        // Trusted by the store, but not the certificate the user accepted.
        FailConnection(kErrTls, QStringLiteral("het certificaat is niet het vastgelegde"));
        return;
    }
    emit Encrypted();
}

void DsSocket::OnNewConnection()
{
    QPointer<DsSocket> self(this);
    while (server_ && server_->hasPendingConnections()) {
        auto *socket = static_cast<QSslSocket *>(server_->nextPendingConnection());
        socket->setParent(nullptr);
        const int id = RegisterPending(socket);
        emit Accept(id);
        // Nobody took it: the peer sees the connection closed.
        if (QSslSocket *left = PendingConnections().take(id))
            LetGo(left);
        if (!self)
            return;
    }
}

void DsSocket::ScheduleDelivery()
{
    if (deliveryScheduled_)
        return;
    deliveryScheduled_ = true;
    // Delivered from the event loop, so that a handler that waits (and so handles events
    // itself) still receives the lines that come meanwhile.
    QMetaObject::invokeMethod(this, &DsSocket::Deliver, Qt::QueuedConnection);
}

void DsSocket::Deliver()
{
    deliveryScheduled_ = false;
    QPointer<DsSocket> self(this);
    while (self && !closedByUs_ && !incoming_.isEmpty()) {
        QByteArray piece;
        if (lineMode_) {
            const qsizetype end = incoming_.indexOf(eol_);
            if (end < 0)
                break;
            if (end > maxLineLength_) {
                incoming_.clear();
                FailConnection(kErrLineTooLong,
                               QStringLiteral("Regel langer dan %1 bytes ontvangen").arg(maxLineLength_));
                break;
            }
            piece = incoming_.left(end);
            incoming_.remove(0, end + 1);
        } else {
            piece.swap(incoming_);
        }
        emit Receive(piece);
    }
    if (!self || closedByUs_ || !peerClosed_ || closeRaised_)
        return;
    if (!incoming_.isEmpty()) {
        // The last line, cut short by the close.
        QByteArray rest;
        rest.swap(incoming_);
        emit Receive(rest);
        if (!self || closedByUs_ || closeRaised_)
            return;
    }
    RaiseClose(closeCode_, closeDesc_);
}

void DsSocket::RaiseClose(int code, const QString &description)
{
    closeRaised_ = true;
    emit Close(code, description);
}

}  // namespace dssocket
