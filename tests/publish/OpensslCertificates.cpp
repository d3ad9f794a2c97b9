/*
 * Runs the openssl command in one directory to make short-lived keys and certificates for a TLS
 * server under test. MakeCa must succeed before MakeSigned, which signs with the ca.pem and ca.key
 * left there; MakeSelfSigned needs no CA. Both end in Finish, which reads the fingerprint and
 * joins certificate and key. A failing step writes its reason through the error pointer, which
 * must therefore not be null. Files are named after the certificate, so a second call with the
 * same name overwrites the first one's.
 */
#include "tests/publish/OpensslCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Makes a new P-256 key with each request. With -nodes the key file has no passphrase, so nothing
// stops to ask for one.
const QStringList kEcKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

}  // namespace

OpensslCertificates::OpensslCertificates(const QString &directory) : dir_(directory)
{
    // Run uses this directory as its working directory, so it must exist before openssl starts.
    // mkpath also succeeds when it is already there.
    QDir().mkpath(dir_);
}

QString OpensslCertificates::CaFile() const
{
    return dir_ + QStringLiteral("/ca.pem");
}

// The arguments go to openssl as a list without a shell, so the blanks in "/CN=Helpdesk test CA"
// need no quoting. output may be null and is filled only on success.
bool OpensslCertificates::Run(const QStringList &arguments, QString *error, QByteArray *output) const
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir_);
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait fails when openssl could not start as well as after 30 seconds. The exit code means
    // something only after a normal exit, so that is tested first.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2%3")
                     .arg(arguments.join(QLatin1Char(' ')), openssl.errorString(),
                          QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    if (output)
        *output = openssl.readAllStandardOutput();
    return true;
}

bool OpensslCertificates::MakeCa(QString *error)
{
    // With -x509, req writes a self-signed certificate instead of a request. CA:TRUE and
    // keyCertSign are what let a verifier accept it as the issuer of others.
    return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Helpdesk test CA"),
                                 QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               error);
}

std::optional<ServerCertificate> OpensslCertificates::MakeSigned(const QString &name, const QString &subjectAltName,
                                                                 QString *error)
{
    // The extensions go in a file because x509 -req takes them from -extfile; the request made
    // below carries only the subject.
    QFile extensions(dir_ + QLatin1Char('/') + name + QStringLiteral(".ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return std::nullopt;
    }
    extensions.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\nsubjectAltName=" + subjectAltName.toUtf8() + "\n");
    // Closing flushes the text to disk before the openssl process reads it.
    extensions.close();
    if (!Run(QStringList{QStringLiteral("req")} + kEcKey
                 + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                               name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name},
             error))
        return std::nullopt;
    // -CAcreateserial makes the CA's serial number file when there is none yet.
    if (!Run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
              QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
              QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
              name + QStringLiteral(".pem"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")},
             error))
        return std::nullopt;
    return Finish(name, error);
}

std::optional<ServerCertificate> OpensslCertificates::MakeSelfSigned(const QString &name,
                                                                     const QString &subjectAltName, QString *error)
{
    // Here req signs with the new key itself, so -addext can set the alternative name directly,
    // without a request or an extension file.
    if (!Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey
                 + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                               name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
                               QStringLiteral("subjectAltName=") + subjectAltName},
             error))
        return std::nullopt;
    return Finish(name, error);
}

std::optional<ServerCertificate> OpensslCertificates::Finish(const QString &name, QString *error) const
{
    ServerCertificate made;
    made.certificateFile = dir_ + QLatin1Char('/') + name + QStringLiteral(".pem");
    made.keyFile = dir_ + QLatin1Char('/') + name + QStringLiteral(".key");
    made.combinedFile = dir_ + QLatin1Char('/') + name + QStringLiteral("-combined.pem");
    QByteArray printed;
    if (!Run({QStringLiteral("x509"), QStringLiteral("-in"), made.certificateFile, QStringLiteral("-noout"),
              QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
             error, &printed))
        return std::nullopt;
    // openssl prints a label, "=" and the fingerprint: "sha256 Fingerprint=AB:CD" gives "AB:CD".
    // trimmed removes the line end.
    made.fingerprint = QString::fromLatin1(printed).section(QLatin1Char('='), 1).trimmed();
    QFile certificate(made.certificateFile);
    QFile key(made.keyFile);
    QFile combined(made.combinedFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)
        || !combined.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot combine %1 and its key").arg(made.certificateFile);
        return std::nullopt;
    }
    combined.write(certificate.readAll() + key.readAll());
    return made;
}
