/*
 * Walks through the opening of an FTP session step by step and records how far it came.
 * CheckServer connects and reads the greeting, and with secure goes on to AUTH TLS and the
 * handshake; a step that fails returns at once with its stage and a text in reply. The handshake
 * is let through whatever the certificate, and the verdict follows from the errors collected or
 * from the pinned fingerprint. Each of these waits gets the full timeoutMs, so a whole check can
 * last several times that.
 */
#include "publish/ServerCheck.h"

#include "platform/dssocket/CertificateReason.h"
#include "settings/ConnectionSettings.h"
#include "util/EventWait.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

namespace {

const quint16 kFtpPort = 21;

// Reads one whole reply (a multi-line one up to its last line). Empty when none came.
QString ReadReply(QSslSocket &socket, int timeoutMs)
{
    QString first;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (socket.canReadLine()) {
            const QString line = QString::fromUtf8(socket.readLine(4096)).trimmed();
            if (first.isEmpty()) {
                if (line.size() < 3)
                    continue;
                // Fixes the code that the closing line must repeat. After "220-Welcome" the loop
                // reads on until "220 Ready" and returns that line; a lone "220 Ready" closes
                // itself in the same pass.
                first = line;
            }
            // The last line of a reply: the code and a blank (or the code alone).
            if (line.size() >= 3 && line.left(3) == first.left(3) && (line.size() == 3 || line.at(3) == QLatin1Char(' ')))
                return first.size() > 3 && first.at(3) == QLatin1Char('-') ? line : first;
        }
        // Tested only once the buffered lines are used up, so a reply sent just before the server
        // closes is still read.
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        EventWait::WaitFor([&socket] { return socket.canReadLine()
                                              || socket.state() != QAbstractSocket::ConnectedState; },
                           static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return {};
}

QString Fingerprint(const QSslCertificate &certificate)
{
    const QByteArray digest = certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    // The 64 hex digits of a SHA-256 digest give 32 pairs, joined by colons below.
    for (int i = 0; i + 1 < digest.size(); i += 2)
        pairs << QString::fromLatin1(digest.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

QSslConfiguration TrustConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    const QString caFile = qEnvironmentVariable("SSL_CERT_FILE");
    if (!caFile.isEmpty())
        authorities += QSslCertificate::fromPath(caFile, QSsl::Pem);
    configuration.setCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

}  // namespace

namespace {

// "name:port" with a valid port; otherwise the whole text is the name.
std::pair<QString, quint16> SplitHost(const QString &host)
{
    // "server:2121" gives port 2121; "server:70000" fails the range test and stays whole, with
    // port 21. An IPv6 address ending in digits matches too, its last group taken for a port, but
    // the colon left in the name gives it away and the address is kept whole.
    static const QRegularExpression withPort(QStringLiteral("^(.+):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = withPort.match(host.trimmed());
    if (m.hasMatch()) {
        const int port = m.captured(2).toInt();
        if (port >= 1 && port <= 65535 && !m.captured(1).contains(QLatin1Char(':')))
            return {m.captured(1), static_cast<quint16>(port)};
    }
    return {host.trimmed(), kFtpPort};
}

}  // namespace

QString HostPart(const QString &host)
{
    return SplitHost(host).first;
}

quint16 PortPart(const QString &host)
{
    return SplitHost(host).second;
}

ServerCheckResult CheckServer(const QString &host, bool secure, const QString &pinned, int timeoutMs)
{
    ServerCheckResult result;
    const QString name = HostPart(host);
    const quint16 port = PortPart(host);
    QSslSocket socket;
    socket.connectToHost(name, port);
    // Unconnected ends the wait as well, so that a refused connection or an unknown name is told
    // at once and not after the full timeout.
    EventWait::WaitFor([&socket] { return socket.state() == QAbstractSocket::ConnectedState
                                          || socket.state() == QAbstractSocket::UnconnectedState; },
                       timeoutMs);
    if (socket.state() != QAbstractSocket::ConnectedState) {
        switch (socket.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            result.reply = QStringLiteral("de verbinding met poort %1 wordt geweigerd").arg(port);
            break;
        case QAbstractSocket::HostNotFoundError:
            result.reply = QStringLiteral("de naam %1 is onbekend").arg(name);
            break;
        // When the wait above runs out, the socket itself has reported nothing and error() still
        // has its initial value, UnknownSocketError; that counts as a timeout too.
        case QAbstractSocket::UnknownSocketError:
        case QAbstractSocket::SocketTimeoutError:
            result.reply = QStringLiteral("geen antwoord binnen %1 seconden").arg(timeoutMs / 1000);
            break;
        default:
            result.reply = socket.errorString();
        }
        socket.abort();
        return result;
    }
    const QString greeting = ReadReply(socket, timeoutMs);
    result.reply = greeting;
    if (!greeting.startsWith(QStringLiteral("220"))) {
        if (greeting.isEmpty())
            result.reply = QStringLiteral("de server groette niet binnen %1 seconden").arg(timeoutMs / 1000);
        return result;
    }
    // Without secure this is the verdict; with it, each path below sets another stage.
    result.stage = ServerCheckResult::Stage::Reached;
    if (!secure) {
        socket.write("QUIT\r\n");
        // The answer is dropped and result.reply keeps the greeting; the wait gives the buffered
        // QUIT time to go out before the socket is destroyed.
        ReadReply(socket, 2000);
        return result;
    }

    socket.write("AUTH TLS\r\n");
    const QString auth = ReadReply(socket, timeoutMs);
    result.reply = auth.isEmpty() ? QStringLiteral("geen antwoord op AUTH TLS") : auth;
    if (!auth.startsWith(QStringLiteral("234"))) {
        result.stage = ServerCheckResult::Stage::TlsRefused;
        return result;
    }

    socket.setSslConfiguration(TrustConfiguration());
    socket.setPeerVerifyName(name);
    QList<QSslError> errors;
    bool handshakeOver = false;
    // ignoreSslErrors has to be called inside this slot: Qt breaks off the handshake if the signal
    // returns with errors not ignored. The list is kept for the verdict below.
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError> &list) {
        errors = list;
        // Only to see the certificate: nothing is sent on this connection but QUIT.
        socket.ignoreSslErrors();
    });
    QObject::connect(&socket, &QSslSocket::encrypted, &socket, [&] { handshakeOver = true; });
    socket.startClientEncryption();
    EventWait::WaitFor([&] { return handshakeOver || socket.state() != QAbstractSocket::ConnectedState; },
                       timeoutMs);
    // Taken before the outcome is looked at, so that a handshake that broke off after the
    // certificate came still yields its fingerprint.
    const QSslCertificate certificate = socket.peerCertificate();
    if (!certificate.isNull())
        result.fingerprint = Fingerprint(certificate);
    if (!handshakeOver) {
        result.stage = ServerCheckResult::Stage::TlsFailed;
        result.reply = socket.errorString();
        socket.abort();
        return result;
    }
    // With a pin the collected errors play no part: a self-signed certificate with the right
    // fingerprint is Secured, and one the trust store would accept but with another fingerprint is
    // Untrusted.
    if (!pinned.isEmpty()) {
        if (!ConnectionSettings::SameFingerprint(pinned, result.fingerprint)) {
            result.stage = ServerCheckResult::Stage::Untrusted;
            result.reasons << QStringLiteral("het certificaat is niet het certificaat met de ingestelde vingerafdruk");
        } else {
            result.stage = ServerCheckResult::Stage::Secured;
        }
    } else if (!errors.isEmpty()) {
        result.stage = ServerCheckResult::Stage::Untrusted;
        for (const QSslError &error : errors) {
            // Different errors can come out as the same text, which is then listed once.
            const QString reason = dssocket::CertificateReason(error, name);
            if (!result.reasons.contains(reason))
                result.reasons << reason;
        }
    } else {
        result.stage = ServerCheckResult::Stage::Secured;
    }
    // Goes out encrypted; its answer is dropped, so result.reply still holds the answer to AUTH
    // TLS.
    socket.write("QUIT\r\n");
    ReadReply(socket, 2000);
    socket.disconnectFromHost();
    return result;
}
