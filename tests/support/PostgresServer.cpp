/*
 * Creates and controls a private PostgreSQL server. The constructor runs the whole setup: find the
 * programs, prepare the directories, run initdb, write the access rules, then launch on a free
 * port, with up to three tries. Stopping and restarting keep the port and the data directory, so
 * databases survive. Every administrative statement opens its own short connection, which also
 * serves as the test of whether the server is ready. Failures are reported by a false or empty
 * result, not by exceptions, with the reason for a failed setup in error_.
 */
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

#include <QElapsedTimer>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FindBinDir()
{
    // A configured directory wins and is not checked here; a wrong one shows up when initdb fails
    // to run.
    const QByteArray configured = qgetenv("HELPQEN_PG_BIN");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first: as text, 9 would come before 16. A name that is not a
    // number counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions)
        if (QFile::exists(lib.filePath(v + QStringLiteral("/bin/postgres"))))
            return lib.filePath(v + QStringLiteral("/bin"));
    return QString();
}

// Below the range the system hands out for port 0 and for outgoing connections, so that
// the port Restart() lets go of for a moment is not taken by a socket another test opens;
// where this process starts looking depends on its id, so servers of tests running at the
// same time look in different places.
int FreePort()
{
    int ephemeral = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    // The file holds the first and last port of the range, separated by white space; only the
    // first matters. Text that is no number gives 0, which leads to the fallback below.
    if (range.open(QIODevice::ReadOnly))
        ephemeral = range.readAll().simplified().split(' ').value(0).toInt();
    constexpr int kFirst = 10000;
    const int span = ephemeral - kFirst;
    // Too little room below the range: the system picks the port instead. A result of 0 means that
    // none was found.
    if (span < 1000) {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }
    // Widened to 64 bits because a large process id times 7919 exceeds an int. With a range from
    // 32768 the span is 22768, so process 1000 starts at port 28504 and process 1001 at 13655.
    const int start = int((qint64(::getpid()) * 7919) % span);
    for (int i = 0; i < span; ++i) {
        const int port = kFirst + (start + i) % span;
        // The probe lets go of the port when it leaves scope, so another process can still take it
        // before the server does; Start() therefore tries more than once.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return 0;
}

bool GiveTo(const QString &path, const passwd *user)
{
    return ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

// As root the server runs as nobody, who must reach its directory: under /tmp, whatever
// TMPDIR says (a temporary directory under /root would be closed to it).
QString TemporaryTemplate()
{
    const QString base = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("helpqen")
                                                                        : QCoreApplication::applicationName();
    return base + QLatin1Char('/') + name + QStringLiteral("-pg-XXXXXX");
}

QByteArray ReadAll(const QString &path)
{
    // Only the last 2000 bytes are kept, as the reason for a failure stands at the end of a log. A
    // file that cannot be opened gives an empty result.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().right(2000) : QByteArray();
}

}  // namespace

PostgresServer::PostgresServer(bool durable) : dir_(TemporaryTemplate())
{
    // Start() can return false with the server process alive, when creating the role fails.
    // running_ is then false, but server_ is still set and the destructor ends the process.
    running_ = Start(durable);
}

PostgresServer::~PostgresServer()
{
    if (!server_)
        return;
    // Immediate shutdown: the server and every connection it serves end at once.
    ::kill(pid_t(server_->processId()), SIGQUIT);
    // The members are destroyed after this body, dir_ among them, which deletes the directory.
    // Waiting keeps the server from still writing there at that moment.
    server_->waitForFinished(10000);
}

PostgresServer &PostgresServer::Shared()
{
    // Constructed by the first call and destroyed at normal program exit, which stops the server.
    static PostgresServer server;
    return server;
}

void PostgresServer::Prepare(QProcess &process) const
{
    // The test's own working directory may be closed to the user nobody; this one is opened to it
    // in Start().
    process.setWorkingDirectory(dir_.path());
    const int uid = uid_, gid = gid_;
    // Runs in the child before the program starts.
    process.setChildProcessModifier([uid, gid] {
        // The groups go before the user, because after setuid() the process no longer has the
        // right to change them. With ids of -1 both steps are skipped. A failed change of group or
        // user ends the child with 126 rather than running the program as the wrong user.
        if (gid >= 0) {
            ::setgroups(0, nullptr);
            if (::setgid(gid_t(gid)) != 0)
                ::_exit(126);
        }
        if (uid >= 0 && ::setuid(uid_t(uid)) != 0)
            ::_exit(126);
        // After the change of user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

bool PostgresServer::Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    Prepare(process);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    // A program that could not be started or took longer than 60 seconds also ends here, as
    // waitForFinished() returns false for both.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = QStringLiteral("%1 failed: %2").arg(QFileInfo(program).fileName(), text.trimmed());
        return false;
    }
    return true;
}

bool PostgresServer::Start(bool durable)
{
    binDir_ = FindBinDir();
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server installed (/usr/lib/postgresql/*/bin/postgres)");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory");
        return false;
    }
    dataDir_ = dir_.filePath(QStringLiteral("data"));
    socketDir_ = dir_.filePath(QStringLiteral("run"));
    QDir().mkpath(dataDir_);
    QDir().mkpath(socketDir_);
    if (::geteuid() == 0) {
        // The server refuses to run as root.
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) {
            error_ = QStringLiteral("running as root, and there is no user nobody to run the server as");
            return false;
        }
        // QTemporaryDir opens its directory to the owner alone, so nobody could not pass through
        // it to the two folders inside. It is made passable, and only those folders change owner.
        uid_ = int(nobody->pw_uid);
        gid_ = int(nobody->pw_gid);
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        if (!GiveTo(dataDir_, nobody) || !GiveTo(socketDir_, nobody)) {
            error_ = QStringLiteral("cannot hand the data directory to nobody");
            return false;
        }
    }
    ::chmod(QFile::encodeName(dataDir_).constData(), 0700);
    // The role named with -U becomes the superuser, which is why AdminExec() logs on with it. The
    // fixed encoding and locale keep sorting independent of the machine's settings.
    if (!Run(binDir_ + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), dataDir_, QStringLiteral("-U"), QStringLiteral("helpqen"), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")}))
        return false;
    // Everyone local is trusted, except the role the tests use for a refused log-on.
    QFile hba(dataDir_ + QStringLiteral("/pg_hba.conf"));
    // Truncating replaces the rules initdb wrote but keeps the file and its owner, so the server's
    // user can still read it.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    // The server applies the first line that matches, so the lines for the two special roles must
    // stay above the one for all; below it they would have no effect.
    hba.write("local all all trust\n"
              "host all geweigerd 127.0.0.1/32 reject\n"
              "host all metwachtwoord 127.0.0.1/32 scram-sha-256\n"
              "host all all 127.0.0.1/32 trust\n");
    // Closed before the launch, so that the buffered text is in the file when the server reads it.
    hba.close();
    durable_ = durable;
    // Each try looks for a port anew, in case the last one was taken in the meantime. Once a
    // launch succeeds, the result of creating the role is final and no further try follows.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        if (Launch())
            return AdminExec(QStringLiteral("CREATE ROLE geweigerd LOGIN"));
    }
    return false;
}

bool PostgresServer::Launch()
{
    QStringList arguments{QStringLiteral("-D"), dataDir_, QStringLiteral("-p"), QString::number(port_),
                          QStringLiteral("-k"), socketDir_, QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                          QStringLiteral("-c"), QStringLiteral("max_connections=60")};
    // These settings trade safety after a system crash for speed. They are passed at every launch,
    // so a restart keeps the choice made in the constructor.
    if (!durable_)
        arguments << QStringLiteral("-c") << QStringLiteral("fsync=off") << QStringLiteral("-c")
                  << QStringLiteral("synchronous_commit=off") << QStringLiteral("-c") << QStringLiteral("full_page_writes=off");
    server_ = std::make_unique<QProcess>();
    Prepare(*server_);
    // Both channels append to one file, so the log of an earlier launch survives a restart.
    server_->setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    server_->setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    server_->start(binDir_ + QStringLiteral("/postgres"), arguments);
    // Started means only that the program runs, not that it accepts connections; the loop below
    // finds that out.
    if (!server_->waitForStarted(10000)) {
        error_ = server_->errorString();
        server_.reset();
        return false;
    }
    // Ready once it takes a log-on; it may still be starting up for a moment.
    running_ = true;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 && server_->state() == QProcess::Running) {
        // A refused try leaves its text in error_, and a later success does not clear it. The
        // return value tells whether the launch worked.
        if (AdminExec(QStringLiteral("SELECT 1")))
            return true;
        QThread::msleep(100);
    }
    running_ = false;
    ::kill(pid_t(server_->processId()), SIGQUIT);
    // The process must be gone before the next try, which uses the same data directory; two
    // servers cannot share one.
    server_->waitForFinished(10000);
    server_.reset();
    // Replaces the message of the last refused connection with the end of the server's own log.
    error_ = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(ReadAll(dir_.filePath(QStringLiteral("server.log"))));
    return false;
}

bool PostgresServer::Stop()
{
    // A server already stopped counts as success, so Restart() also works after Stop().
    if (!server_)
        return true;
    ::kill(pid_t(server_->processId()), SIGINT);
    const bool stopped = server_->waitForFinished(30000);
    // If the 30 seconds ran out, destroying the QProcess kills the process.
    server_.reset();
    running_ = false;
    if (!stopped)
        error_ = QStringLiteral("the server did not stop");
    return stopped;
}

bool PostgresServer::Restart()
{
    // No launch is tried when stopping failed. port_ is not chosen again, so URLs handed out
    // earlier stay valid.
    return Stop() && Launch();
}

bool PostgresServer::AdminExec(const QString &statement)
{
    // initdb creates the database "postgres", so it is there before any test database.
    return AdminExec(statement, QStringLiteral("postgres"));
}

bool PostgresServer::AdminExec(const QString &statement, const QString &database)
{
    // The port in the name keeps the connections of two servers in one process apart.
    const QString name = QStringLiteral("pg-admin-%1").arg(port_);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port_);
        db.setUserName(QStringLiteral("helpqen"));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok)
                error_ = query.lastError().text();
            db.close();
        } else {
            error_ = db.lastError().text();
        }
    }
    // Done after the inner block, when db and query are gone: Qt warns when a connection is
    // removed while still in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString PostgresServer::CreateDatabase()
{
    if (!running_)
        return QString();
    // The counter rises even if the creation fails, so a name is not tried twice: kb1, kb2 and so
    // on.
    const QString name = QStringLiteral("kb%1").arg(++databases_);
    // template0 is the untouched template, so nothing added to template1 gets into a test
    // database. The name cannot be bound as a parameter and is built from a number only.
    if (!AdminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name)))
        return QString();
    return Url(name);
}

QString PostgresServer::Url(const QString &database, const QString &role) const
{
    // The parts go in unescaped, so role and database must be plain names without characters that
    // have a meaning in a URL.
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(port_).arg(database);
}
