#pragma once
// Why a server's certificate is not accepted, in the user's words.
#include <QSslError>
#include <QString>

namespace dssocket {

// One reason; host is the name the certificate was checked against.
QString CertificateReason(const QSslError &error, const QString &host);

}  // namespace dssocket
