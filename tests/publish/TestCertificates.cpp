/*
 * Runs the openssl command to create throwaway keys and certificates as files in the object's
 * temporary directory. Make starts with the CA, since the two signed certificates need the CA's
 * certificate and key files, and its chain stops at the first step that fails. That step leaves
 * its message in the shared error string. Each finished certificate is read back by a further
 * openssl run for its fingerprint, and an empty fingerprint counts as failure.
 */
#include "tests/publish/TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace {

const QString kOpenssl = QStringLiteral("openssl");
const int kDays = 30;

// An EC key is made at once; RSA keys would cost seconds per test run.
QStringList NewKeyArguments(const QString &keyFile)
{
    // These are options of the req command, so callers put them after it. Without -nodes openssl
    // would ask for a pass phrase to encrypt the key.
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
            keyFile};
}

// error is written without a null check, so it must point to a string. output may be null and is
// filled only on success.
bool RunOpenssl(const QStringList &arguments, QString *error, QByteArray *output = nullptr)
{
    QProcess process;
    // openssl writes its complaints to stderr; merged, they reach the readAll that builds the
    // error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kOpenssl, arguments);
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("openssl did not start (is it installed?): %1").arg(process.errorString());
        return false;
    }
    // An openssl that reads standard input now meets its end at once instead of waiting out the
    // timeout.
    process.closeWriteChannel();
    // The order matters: a timeout is caught first, and the exit code means something only after a
    // normal exit. A process still running after 30 seconds is killed by QProcess's destructor.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    if (output)
        *output = process.readAll();
    return true;
}

bool WriteText(const QString &path, const QString &text, QString *error)
{
    // The destructor closes the file on return, so the text is flushed before the openssl run that
    // reads it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace

QString TestCertificates::Fingerprint(const QString &certFile, QString *error)
{
    QByteArray output;
    if (!RunOpenssl({QStringLiteral("x509"), QStringLiteral("-in"), certFile, QStringLiteral("-noout"),
                     QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
                    error, &output))
        return {};
    // "sha256 Fingerprint=AB:CD:..." (OpenSSL 1.1 writes "SHA256").
    const QString line = QString::fromLatin1(output).trimmed();
    // In "sha256 Fingerprint=AB:CD" the sign is at index 18, so the text from index 19, "AB:CD",
    // is kept.
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        *error = QStringLiteral("openssl printed no fingerprint for %1: %2").arg(certFile, line);
        return {};
    }
    return line.mid(equals + 1).trimmed().toUpper();
}

bool TestCertificates::Make(QString *error)
{
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary directory for the certificates");
        return false;
    }
    // The order counts: MakeSigned also takes the subject's common name from the first entry.
    const QString names = QStringLiteral("IP:127.0.0.1,DNS:localhost");
    return MakeCa(error) && MakeSigned(QStringLiteral("server"), names, &trusted_, error)
           && MakeSelfSigned(QStringLiteral("selfsigned"), names, &selfSigned_, error)
           && MakeSigned(QStringLiteral("otherhost"), QStringLiteral("DNS:") + QLatin1String(kOtherHost), &wrongHost_,
                         error);
}

bool TestCertificates::MakeCa(QString *error)
{
    // The paths are set before openssl runs, so a filled certFile does not prove the file exists;
    // a filled fingerprint does.
    ca_.certFile = Path(QStringLiteral("ca.pem"));
    ca_.keyFile = Path(QStringLiteral("ca.key"));
    QStringList arguments = {QStringLiteral("req"), QStringLiteral("-x509")};
    arguments << NewKeyArguments(ca_.keyFile)
              << QStringList{QStringLiteral("-out"),    ca_.certFile,
                             QStringLiteral("-days"),   QString::number(kDays),
                             QStringLiteral("-subj"),   QStringLiteral("/CN=QEN test CA"),
                             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")};
    if (!RunOpenssl(arguments, error))
        return false;
    ca_.fingerprint = Fingerprint(ca_.certFile, error);
    return !ca_.fingerprint.isEmpty();
}

// Works in three steps: a new key with a signing request, a file of extensions, then the CA's
// signature over both.
bool TestCertificates::MakeSigned(const QString &name, const QString &altNames, Certificate *out, QString *error)
{
    out->certFile = Path(name + QStringLiteral(".pem"));
    out->keyFile = Path(name + QStringLiteral(".key"));
    const QString request = Path(name + QStringLiteral(".csr"));
    const QString extensions = Path(name + QStringLiteral(".ext"));
    QStringList arguments = {QStringLiteral("req"), QStringLiteral("-new")};
    arguments << NewKeyArguments(out->keyFile)
              << QStringList{QStringLiteral("-out"), request, QStringLiteral("-subj"),
                             QStringLiteral("/CN=") + altNames.section(QLatin1Char(','), 0, 0).section(':', 1)};
    if (!RunOpenssl(arguments, error))
        return false;
    // x509 -req does not copy extensions from the request by default, so the names go in through
    // -extfile.
    if (!WriteText(extensions,
                   QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                  "extendedKeyUsage=serverAuth\n")
                       .arg(altNames),
                   error))
        return false;
    // The first signing creates ca.srl; the next one finds it and moves its number on, so the CA's
    // certificates get different serials.
    if (!RunOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                     QStringLiteral("-CA"), ca_.certFile, QStringLiteral("-CAkey"), ca_.keyFile,
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-CAserial"), Path(QStringLiteral("ca.srl")),
                     QStringLiteral("-out"), out->certFile, QStringLiteral("-days"), QString::number(kDays),
                     QStringLiteral("-extfile"), extensions},
                    error))
        return false;
    out->fingerprint = Fingerprint(out->certFile, error);
    return !out->fingerprint.isEmpty();
}

// Needs neither request nor CA: req -x509 signs with the new key itself and takes the extensions
// through -addext. The common name is fixed and does not follow altNames.
bool TestCertificates::MakeSelfSigned(const QString &name, const QString &altNames, Certificate *out, QString *error)
{
    out->certFile = Path(name + QStringLiteral(".pem"));
    out->keyFile = Path(name + QStringLiteral(".key"));
    QStringList arguments = {QStringLiteral("req"), QStringLiteral("-x509")};
    arguments << NewKeyArguments(out->keyFile)
              << QStringList{QStringLiteral("-out"),    out->certFile,
                             QStringLiteral("-days"),   QString::number(kDays),
                             QStringLiteral("-subj"),   QStringLiteral("/CN=127.0.0.1"),
                             QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altNames,
                             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:FALSE")};
    if (!RunOpenssl(arguments, error))
        return false;
    out->fingerprint = Fingerprint(out->certFile, error);
    return !out->fingerprint.isEmpty();
}

QString TestCertificates::CertificateWithKey(const Certificate &certificate) const
{
    const QString path = certificate.certFile + QStringLiteral(".withkey");
    // An existing file is returned as it stands, even if the certificate or key has changed since.
    if (!QFile::exists(path)) {
        QFile cert(certificate.certFile);
        QFile key(certificate.keyFile);
        // Closed at the end of this block, so its bytes are flushed before the path is returned.
        QFile both(path);
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly) && both.open(QIODevice::WriteOnly))
            both.write(cert.readAll() + key.readAll());
    }
    return path;
}
