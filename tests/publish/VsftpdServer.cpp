#include "tests/publish/VsftpdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// HELPQEN_VSFTPD names an unpacked vsftpd on a machine where another FTP server's package
// took the place of Debian's vsftpd (they exclude each other).
QString VsftpdProgram()
{
    const QString chosen = qEnvironmentVariable("HELPQEN_VSFTPD");
    return chosen.isEmpty() ? QStringLiteral("/usr/sbin/vsftpd") : chosen;
}
const char kUnprivilegedUser[] = "nobody";
const int kPassivePorts = 32;

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

// A port nobody listens on now; the kernel's choice, so two tests at once differ.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool PortIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// A run of consecutive free ports for the passive data connections, below the range the
// kernel hands out to outgoing connections (32768 and up on Linux), where a busy test run
// leaves thousands of closed connections waiting out their time.
quint16 FreePortRange(int count)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto first = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 32768 - count));
        bool allFree = true;
        for (int i = 0; i < count && allFree; ++i)
            allFree = PortIsFree(static_cast<quint16>(first + i));
        if (allFree)
            return first;
    }
    return 0;
}

bool Answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(500))
        return false;
    // The greeting shows it is vsftpd's session, not some other listener. No command is
    // sent, so the transcript starts with the test's own.
    return socket.waitForReadyRead(2000) && socket.readLine().startsWith("220");
}

}  // namespace

VsftpdServer::VsftpdServer(Security security, const TestCertificates::Certificate &certificate)
    : security_(security), certificate_(certificate)
{
    QDir(dir_.path()).mkpath(QStringLiteral("root/www"));
    QDir(dir_.path()).mkpath(QStringLiteral("empty"));
}

VsftpdServer::~VsftpdServer()
{
    Stop();
}

QString VsftpdServer::HostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString VsftpdServer::Root() const
{
    return dir_.filePath(QStringLiteral("root"));
}

bool VsftpdServer::WriteConfig(QString *error)
{
    QStringList lines = {
        QStringLiteral("listen=YES"),
        QStringLiteral("listen_ipv6=NO"),
        QStringLiteral("listen_address=127.0.0.1"),
        QStringLiteral("listen_port=%1").arg(port_),
        QStringLiteral("background=NO"),
        // Without root: no privilege separation, no chroot, no namespaces.
        QStringLiteral("run_as_launching_user=YES"),
        QStringLiteral("seccomp_sandbox=NO"),
        QStringLiteral("isolate=NO"),
        QStringLiteral("isolate_network=NO"),
        QStringLiteral("secure_chroot_dir=") + dir_.filePath(QStringLiteral("empty")),
        QStringLiteral("anonymous_enable=YES"),
        QStringLiteral("local_enable=NO"),
        QStringLiteral("anon_root=") + Root(),
        QStringLiteral("write_enable=YES"),
        QStringLiteral("anon_upload_enable=YES"),
        QStringLiteral("anon_mkdir_write_enable=YES"),
        QStringLiteral("anon_other_write_enable=") + (deleteAllowed_ ? "YES" : "NO"),
        QStringLiteral("anon_world_readable_only=NO"),
        QStringLiteral("anon_umask=022"),
        // Without active allowed a PORT is refused, as by a server that cannot reach the client.
        QStringLiteral("port_enable=") + (activeAllowed_ ? "YES" : "NO"),
        QStringLiteral("connect_from_port_20=NO"),
        QStringLiteral("pasv_enable=YES"),
        QStringLiteral("pasv_address=127.0.0.1"),
        QStringLiteral("pasv_min_port=%1").arg(pasvMin_),
        QStringLiteral("pasv_max_port=%1").arg(pasvMax_),
        QStringLiteral("max_clients=0"),
        QStringLiteral("max_per_ip=0"),
        QStringLiteral("syslog_enable=NO"),
        QStringLiteral("xferlog_enable=YES"),
        QStringLiteral("log_ftp_protocol=YES"),
        QStringLiteral("vsftpd_log_file=") + dir_.filePath(QStringLiteral("vsftpd.log")),
    };
    if (security_ == Security::Ftps) {
        lines << QStringLiteral("ssl_enable=YES") << QStringLiteral("allow_anon_ssl=YES")
              << QStringLiteral("force_anon_logins_ssl=YES") << QStringLiteral("force_anon_data_ssl=YES")
              << QStringLiteral("require_ssl_reuse=YES")
              // TLS 1.2 and 1.3 (and 1.0/1.1 where the library still allows them); never SSL.
              << QStringLiteral("ssl_sslv2=NO") << QStringLiteral("ssl_sslv3=NO") << QStringLiteral("ssl_tlsv1=YES")
              << QStringLiteral("ssl_ciphers=HIGH") << QStringLiteral("ssl_request_cert=NO")
              << QStringLiteral("debug_ssl=YES")
              << QStringLiteral("rsa_cert_file=") + dir_.filePath(QStringLiteral("server.pem"))
              << QStringLiteral("rsa_private_key_file=") + dir_.filePath(QStringLiteral("server.key"));
    }
    QFile file(dir_.filePath(QStringLiteral("vsftpd.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
        *error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    return true;
}

bool VsftpdServer::HandOver(QString *error)
{
    if (!RunningAsRoot())
        return true;
    const passwd *user = ::getpwnam(kUnprivilegedUser);
    if (!user) {
        *error = QStringLiteral("no user %1 to run vsftpd as").arg(QLatin1String(kUnprivilegedUser));
        return false;
    }
    const QStringList paths = {QString(), QStringLiteral("root"), QStringLiteral("root/www"),
                               QStringLiteral("empty"), QStringLiteral("vsftpd.conf"),
                               QStringLiteral("server.pem"), QStringLiteral("server.key")};
    for (const QString &path : paths) {
        const QString full = path.isEmpty() ? dir_.path() : dir_.filePath(path);
        if (!QFile::exists(full))
            continue;
        const QByteArray native = QFile::encodeName(full);
        if (::chown(native.constData(), user->pw_uid, user->pw_gid) != 0) {
            *error = QStringLiteral("cannot hand %1 to %2").arg(full, QLatin1String(kUnprivilegedUser));
            return false;
        }
    }
    // vsftpd must reach its directory; the temporary directory starts as 0700.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    return true;
}

bool VsftpdServer::Start(QString *error)
{
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary directory for vsftpd");
        return false;
    }
    if (!QFile::exists(VsftpdProgram())) {
        *error = QStringLiteral("%1 is missing (is vsftpd installed?)").arg(VsftpdProgram());
        return false;
    }
    if (security_ == Security::Ftps) {
        QFile::remove(dir_.filePath(QStringLiteral("server.pem")));
        QFile::remove(dir_.filePath(QStringLiteral("server.key")));
        if (!QFile::copy(certificate_.certFile, dir_.filePath(QStringLiteral("server.pem")))
            || !QFile::copy(certificate_.keyFile, dir_.filePath(QStringLiteral("server.key")))) {
            *error = QStringLiteral("no certificate and key for the FTPS server (%1)").arg(certificate_.certFile);
            return false;
        }
    }
    // Another process may take a port between the choice and vsftpd's bind: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        pasvMin_ = FreePortRange(kPassivePorts);
        pasvMax_ = static_cast<quint16>(pasvMin_ + kPassivePorts - 1);
        if (port_ == 0 || pasvMin_ == 0) {
            *error = QStringLiteral("no free loopback ports for vsftpd");
            return false;
        }
        if (!WriteConfig(error) || !HandOver(error))
            return false;
        const QString config = dir_.filePath(QStringLiteral("vsftpd.conf"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        int uid = -1;
        int gid = -1;
        if (RunningAsRoot()) {
            const passwd *user = ::getpwnam(kUnprivilegedUser);
            uid = int(user->pw_uid);
            gid = int(user->pw_gid);
        }
        // Runs in the child before vsftpd starts: the unprivileged user, and an end with
        // the test process however that ends, so no server outlives its test.
        process_.setChildProcessModifier([uid, gid] {
            if (gid >= 0) {
                ::setgroups(0, nullptr);
                if (::setgid(gid_t(gid)) != 0)
                    ::_exit(126);
            }
            if (uid >= 0 && ::setuid(uid_t(uid)) != 0)
                ::_exit(126);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // after the change of user, which clears it
        });
        process_.start(VsftpdProgram(), {config});
        if (!process_.waitForStarted(10000)) {
            *error = QStringLiteral("vsftpd did not start: %1").arg(process_.errorString());
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (process_.state() == QProcess::Running && !deadline.hasExpired()) {
            if (Answers(port_))
                return true;
            QThread::msleep(20);
        }
        const bool running = process_.state() == QProcess::Running;
        const QString output = QString::fromLocal8Bit(process_.readAll()).trimmed();
        Stop();
        *error = QStringLiteral("vsftpd did not answer on port %1: %2").arg(port_).arg(output);
        // A port taken by another process in between, or a listener that never greeted
        // (seen on a loaded machine): new ports, a new server. Anything else is for the test.
        if (!output.contains(QStringLiteral("bind")) && !running)
            return false;
    }
    return false;
}

void VsftpdServer::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The listening process; its sessions are children that end when their clients go.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool VsftpdServer::MakeDirectory(const QString &relative) const
{
    QString path = Root();
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (!QDir().mkpath(path))
            return false;
        // Made by this process, perhaps as root; the server's user must write into it.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    return true;
}

QString VsftpdServer::Log() const
{
    QFile file(dir_.filePath(QStringLiteral("vsftpd.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList VsftpdServer::Transcript() const
{
    // ... [pid 123] [ftp] FTP command: Client "127.0.0.1", "STOR qen1.html"
    static const QRegularExpression command(QStringLiteral(R"re(FTP command: Client "[^"]*", "(.*)"$)re"));
    QStringList lines;
    for (const QString &line : Log().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = command.match(line);
        if (!match.hasMatch())
            continue;
        const QString text = match.captured(1);
        lines << (text.startsWith(QStringLiteral("PASS "), Qt::CaseInsensitive) ? QStringLiteral("PASS ***") : text);
    }
    return lines;
}
