/*
 * Maps a Qt certificate error to a short Dutch reason, keeping no state. DsSocket::OnSslErrors
 * calls it for the handshake errors, drops repeated texts and joins the rest with "; ".
 */
#include "platform/dssocket/CertificateReason.h"

namespace dssocket {

QString CertificateReason(const QSslError &error, const QString &host)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("het certificaat is door de server zelf ondertekend");
    // These codes share one text, so a chain that raises several of them gives the user a single
    // reason.
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
        return QStringLiteral("het certificaat is niet ondertekend door een vertrouwde uitgever");
    case QSslError::HostNameMismatch:
        return QStringLiteral("het certificaat is niet voor de naam %1").arg(host);
    case QSslError::CertificateExpired:
        return QStringLiteral("het certificaat is verlopen");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("het certificaat is nog niet geldig");
    // Other errors keep Qt's own description, which may not be in Dutch.
    default:
        return error.errorString();
    }
}

}  // namespace dssocket
