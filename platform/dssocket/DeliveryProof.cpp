#include "platform/dssocket/DeliveryProof.h"

#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dssocket {

qint64 UnacknowledgedBytes(int fd)
{
    int queued = 0;
    return fd >= 0 && ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

qint64 DeliveryProof::Undelivered() const
{
    if (fd_ >= 0)
        return UnacknowledgedBytes(fd_);
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        return socket_->bytesToWrite() + socket_->encryptedBytesToWrite()
               + UnacknowledgedBytes(int(socket_->socketDescriptor()));
    return 0;
}

DeliveryProof::DeliveryProof(QSslSocket *socket) : socket_(socket)
{
    socket->setParent(this);
    encrypted_ = socket->isEncrypted();
    const auto broken = [this] {
        Finish(false, QStringLiteral("de dataverbinding is verbroken voordat het bestand af was (%1)")
                          .arg(socket_ ? socket_->errorString() : QString()));
    };
    connect(socket, &QAbstractSocket::errorOccurred, this, broken);
    connect(socket, &QAbstractSocket::disconnected, this, broken);
    connect(socket, &QIODevice::bytesWritten, this, &DeliveryProof::CheckDrained);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &DeliveryProof::CheckDrained);
    QTimer::singleShot(0, this, &DeliveryProof::CheckDrained);
}

DeliveryProof::~DeliveryProof()
{
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void DeliveryProof::CheckDrained()
{
    if (finished_ || fd_ >= 0 || !socket_)
        return;
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        Finish(false, QStringLiteral("de dataverbinding is verbroken voordat het bestand af was"));
        return;
    }
    if (socket_->bytesToWrite() > 0 || socket_->encryptedBytesToWrite() > 0)
        return;
    // Our own descriptor keeps the connection while Qt lets go of its own: Qt closes, it
    // never half-closes, and it would take the peer's answer for ours to read.
    fd_ = ::dup(int(socket_->socketDescriptor()));
    if (fd_ < 0) {
        Finish(false, QStringLiteral("de dataverbinding kan niet worden afgesloten: %1").arg(std::strerror(errno)));
        return;
    }
    // A peer that closed before it could see the end of the file did not take it whole.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state != TCP_ESTABLISHED) {
        Finish(false, QStringLiteral("de server sloot de dataverbinding voordat het bestand af was"));
        return;
    }
    socket_->disconnect(this);
    if (!encrypted_) {
        socket_->abort();
        HalfClose();
        return;
    }
    // The close_notify goes out through Qt; the half-close follows once it has.
    connect(socket_, &QAbstractSocket::disconnected, this, &DeliveryProof::HalfClose);
    socket_->disconnectFromHost();
    if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState)
        HalfClose();
}

void DeliveryProof::HalfClose()
{
    if (finished_ || notifier_)
        return;
    if (socket_) {
        socket_->disconnect(this);
        socket_->deleteLater();
    }
    if (::shutdown(fd_, SHUT_WR) != 0 && errno != ENOTCONN) {
        Finish(false, QStringLiteral("de dataverbinding kan niet worden afgesloten: %1").arg(std::strerror(errno)));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &DeliveryProof::OnReadable);
    QTimer::singleShot(0, this, &DeliveryProof::OnReadable);  // the peer may have answered already
}

void DeliveryProof::OnReadable()
{
    if (finished_ || fd_ < 0)
        return;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (encrypted_)
                TakeRecords(buffer, n);
            continue;
        }
        if (n == 0) {
            if (encrypted_ && !(pending_.isEmpty() && lastWasAlert_))
                Finish(false, QStringLiteral("de server sloot de versleutelde dataverbinding zonder TLS-afsluiting"));
            else
                Finish(true, QString());
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        Finish(false, QStringLiteral("de server heeft de dataverbinding afgebroken (%1)").arg(std::strerror(errno)));
        return;
    }
}

// Follows the TLS records that come after this side's close_notify: session tickets
// that arrived late, then the peer's own close_notify, an alert (TLS 1.2), or under
// TLS 1.3 a record that holds no more than an encrypted alert.
void DeliveryProof::TakeRecords(const char *bytes, qsizetype size)
{
    constexpr int kHeader = 5;
    constexpr int kAlertType = 21;
    constexpr int kDataType = 23;
    constexpr int kLargestSealedAlert = 2 + 1 + 16;  // alert, inner type, AEAD tag
    pending_.append(bytes, size);
    while (pending_.size() >= kHeader) {
        const int type = static_cast<unsigned char>(pending_[0]);
        const int length = static_cast<unsigned char>(pending_[3]) << 8 | static_cast<unsigned char>(pending_[4]);
        if (pending_.size() < kHeader + length)
            return;
        lastWasAlert_ = type == kAlertType || (type == kDataType && length <= kLargestSealedAlert);
        pending_.remove(0, kHeader + length);
    }
}

void DeliveryProof::Finish(bool delivered, const QString &reason)
{
    if (finished_)
        return;
    finished_ = true;
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    // Never from inside the call that caused it.
    QTimer::singleShot(0, this, [this, delivered, reason] {
        if (delivered)
            emit Delivered();
        else
            emit NotDelivered(reason);
    });
}

}  // namespace dssocket
