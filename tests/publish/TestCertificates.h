#pragma once
// Certificates for one test run, made with the openssl command in a temporary directory:
// a CA, a server certificate for 127.0.0.1 and localhost signed by it, a self-signed one
// for the same names, and one signed by the CA for another host name only. Each comes
// with its key and its SHA-256 fingerprint as `openssl x509 -fingerprint -sha256` prints
// it (upper-case hex pairs with colons).
#include <QString>
#include <QTemporaryDir>

class TestCertificates {
public:
    struct Certificate {
        QString certFile;     // PEM
        QString keyFile;      // PEM, unencrypted
        QString fingerprint;  // "AB:CD:..."
    };

    // The host name the wrong-host certificate names instead of 127.0.0.1 or localhost.
    static constexpr const char *kOtherHost = "ftp.elders.example";

    TestCertificates() = default;
    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

    // Makes all of them; false with the command and its output when openssl fails.
    bool Make(QString *error);

    QString CaFile() const { return ca_.certFile; }
    const Certificate &Ca() const { return ca_; }
    const Certificate &Trusted() const { return trusted_; }
    const Certificate &SelfSigned() const { return selfSigned_; }
    const Certificate &WrongHost() const { return wrongHost_; }
    QString Dir() const { return dir_.path(); }

    // A file holding the certificate followed by its key, as some servers take them; made
    // beside the others on first use.
    QString CertificateWithKey(const Certificate &certificate) const;

    // The fingerprint of any PEM certificate file, from the openssl command.
    static QString Fingerprint(const QString &certFile, QString *error);

private:
    bool MakeCa(QString *error);
    bool MakeSigned(const QString &name, const QString &altNames, Certificate *out, QString *error);
    bool MakeSelfSigned(const QString &name, const QString &altNames, Certificate *out, QString *error);
    QString Path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    Certificate ca_;
    Certificate trusted_;
    Certificate selfSigned_;
    Certificate wrongHost_;
};
