#pragma once
// A real vsftpd for tests and benchmarks: Debian's /usr/sbin/vsftpd on 127.0.0.1 with a
// free port, passive mode on a small range of free ports (PORT refused unless allowed), and
// anonymous log-ons that may store, overwrite and delete under Root(). The FTPS variant
// answers only encrypted log-ons and data connections and wants every data connection
// to resume the control connection's TLS session (require_ssl_reuse).
//
// vsftpd refuses to run as root and refuses a configuration file its user does not own;
// run as root, the server runs as "nobody", which then owns the server's directory.
#include "tests/publish/TestCertificates.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class VsftpdServer {
public:
    enum class Security { Plain, Ftps };

    // certificate: the server's certificate and key; only used, and then needed, for Ftps.
    explicit VsftpdServer(Security security, const TestCertificates::Certificate &certificate = {});
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer &) = delete;
    VsftpdServer &operator=(const VsftpdServer &) = delete;

    // Before Start: false makes the server refuse DELE (and overwriting), as a host that
    // lets a user add files but not remove them.
    void SetDeleteAllowed(bool allowed) { deleteAllowed_ = allowed; }
    // Before Start: true lets the server take PORT too and connect back for the data.
    void SetActiveAllowed(bool allowed) { activeAllowed_ = allowed; }

    // Starts the server and waits until it answers; false with a reason when it cannot.
    bool Start(QString *error);
    void Stop();

    quint16 Port() const { return port_; }
    // "127.0.0.1:<port>", as the host setting reaches it.
    QString HostSetting() const;
    // Where the anonymous user lands; it holds a writable "www".
    QString Root() const;
    // How a client names the directory Root()/relative. Without root there is no chroot,
    // so the server's paths are the file system's: an absolute path, or one relative to
    // where the log-on lands.
    QString FtpPath(const QString &relative) const { return Root() + QLatin1Char('/') + relative; }
    // Any password does for the anonymous user.
    static QString User() { return QStringLiteral("anonymous"); }
    static QString Password() { return QStringLiteral("helpdesk@example.org"); }
    // Makes a directory under Root() that the server may write into.
    bool MakeDirectory(const QString &relative) const;
    // Commands received so far, in order, "PASS ***" for the password.
    QStringList Transcript() const;
    // vsftpd's own log (commands, replies, uploads, TLS errors), for failure messages.
    QString Log() const;

private:
    bool WriteConfig(QString *error);
    bool HandOver(QString *error);  // to the unprivileged user when run as root

    Security security_;
    TestCertificates::Certificate certificate_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    quint16 pasvMin_ = 0;
    quint16 pasvMax_ = 0;
    bool deleteAllowed_ = true;
    bool activeAllowed_ = false;
};
