#pragma once
// Certificates for TLS tests, made at test time by the openssl command in a directory of
// the test's own: a test CA, server certificates signed by it or self-signed, each with
// the SHA-256 fingerprint openssl prints for it.
#include <QString>
#include <optional>

struct ServerCertificate {
    QString certificateFile;  // the certificate alone (PEM)
    QString combinedFile;     // certificate and key in one PEM file, as pyftpdlib takes it
    QString keyFile;
    QString fingerprint;      // "AB:CD:..." as openssl x509 -fingerprint -sha256 prints it
};

class OpensslCertificates {
public:
    explicit OpensslCertificates(const QString &directory);

    // The CA that signs the certificates of MakeSigned; false with the reason when openssl fails.
    bool MakeCa(QString *error);
    QString CaFile() const;

    // subjectAltName as openssl takes it: "IP:127.0.0.1,DNS:localhost".
    std::optional<ServerCertificate> MakeSigned(const QString &name, const QString &subjectAltName, QString *error);
    std::optional<ServerCertificate> MakeSelfSigned(const QString &name, const QString &subjectAltName,
                                                    QString *error);

private:
    bool Run(const QStringList &arguments, QString *error, QByteArray *output = nullptr) const;
    std::optional<ServerCertificate> Finish(const QString &name, QString *error) const;

    QString dir_;
};
