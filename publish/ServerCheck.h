#pragma once
// The first steps of an FTP session, on their own, for the connection test: reach the
// server, read its greeting and, when asked, secure the connection (AUTH TLS) to learn
// whether its certificate would be accepted. Nothing else is sent: no user name, no
// password. The waits handle events, like every wait of the program.
#include <QString>
#include <QStringList>

struct ServerCheckResult {
    enum class Stage {
        NotReached,    // no TCP connection, or no greeting 220
        Reached,       // greeting read (and, without TLS, that is all that was asked)
        TlsRefused,    // the server does not take AUTH TLS
        TlsFailed,     // the TLS handshake broke off for another reason than the certificate
        Untrusted,     // the handshake showed a certificate that would not be accepted
        Secured,       // the certificate would be accepted
    };
    Stage stage = Stage::NotReached;
    QString reply;        // the server's last reply, or why there was none, on one line
    QString fingerprint;  // SHA-256 of the server's certificate, "AB:CD:...", once seen
    QStringList reasons;  // in Dutch, why the certificate would not be accepted
};

// host as the host setting ("name" or "name:port", port 21 without one). pinned: empty,
// or the only certificate to accept (then the trust store is not asked). The trust store
// is the system's plus the CA file named by SSL_CERT_FILE; the host name must match.
ServerCheckResult CheckServer(const QString &host, bool secure, const QString &pinned, int timeoutMs);

// "name" or "name:port" split as the FTP client does.
QString HostPart(const QString &host);
quint16 PortPart(const QString &host);
