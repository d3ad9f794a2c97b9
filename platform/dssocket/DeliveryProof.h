#pragma once
// The end of an upload, proven by the connection itself. After the last byte this side
// half-closes (under TLS after its close_notify) and keeps reading; the peer must then
// close in order: a FIN, and under TLS its own close_notify before it. A reset, or a FIN
// without the TLS close, means the peer did not take the whole file, whatever it says on
// another connection. Only then is the connection gone.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QSslSocket;
class QSocketNotifier;

namespace dssocket {

// Bytes on the descriptor's send queue in the system, not yet acknowledged by the peer.
qint64 UnacknowledgedBytes(int fd);

class DeliveryProof : public QObject {
    Q_OBJECT
public:
    // Takes over a socket that carries a connection; every byte queued on it still goes out.
    explicit DeliveryProof(QSslSocket *socket);
    ~DeliveryProof() override;
    // Bytes of the upload the peer has not yet acknowledged.
    qint64 Undelivered() const;

signals:
    // Exactly one of the two follows, always from the event loop.
    void Delivered();
    void NotDelivered(const QString &reason);

private:
    void CheckDrained();
    void HalfClose();
    void OnReadable();
    void TakeRecords(const char *bytes, qsizetype size);
    void Finish(bool delivered, const QString &reason);

    QPointer<QSslSocket> socket_;
    bool encrypted_ = false;
    int fd_ = -1;
    QByteArray pending_;        // under TLS: what came after this side's close, not yet a whole record
    bool lastWasAlert_ = false;  // the last whole record was the peer's close
    std::unique_ptr<QSocketNotifier> notifier_;
    bool finished_ = false;
};

}  // namespace dssocket
