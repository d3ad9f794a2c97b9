#include "tests/support/PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FindBinDir()
{
    const QByteArray configured = qgetenv("HELPQEN_PG_BIN");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions)
        if (QFile::exists(lib.filePath(v + QStringLiteral("/bin/postgres"))))
            return lib.filePath(v + QStringLiteral("/bin"));
    return QString();
}

int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool GiveTo(const QString &path, const passwd *user)
{
    return ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

}  // namespace

PostgresServer::PostgresServer()
{
    running_ = Start();
}

PostgresServer::~PostgresServer()
{
    if (running_)
        Run(binDir_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), dataDir_, QStringLiteral("-m"),
                                                  QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

PostgresServer &PostgresServer::Shared()
{
    static PostgresServer server;
    return server;
}

bool PostgresServer::Run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_.path());
    if (runAs_.isEmpty())
        process.start(program, arguments);
    else
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), runAs_, QStringLiteral("--"), program} + arguments);
    const bool finished = process.waitForFinished(60000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = QStringLiteral("%1 failed: %2").arg(QFileInfo(program).fileName(), text.trimmed());
        return false;
    }
    return true;
}

bool PostgresServer::Start()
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
        runAs_ = QStringLiteral("nobody");
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        if (!GiveTo(dataDir_, nobody) || !GiveTo(socketDir_, nobody)) {
            error_ = QStringLiteral("cannot hand the data directory to nobody");
            return false;
        }
    }
    ::chmod(QFile::encodeName(dataDir_).constData(), 0700);
    if (!Run(binDir_ + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), dataDir_, QStringLiteral("-U"), QStringLiteral("helpqen"), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")}))
        return false;
    // Everyone local is trusted, except the role the tests use for a refused log-on.
    QFile hba(dataDir_ + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    hba.write("local all all trust\n"
              "host all geweigerd 127.0.0.1/32 reject\n"
              "host all all 127.0.0.1/32 trust\n");
    hba.close();
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off -c max_connections=60")
                                    .arg(port_)
                                    .arg(socketDir_);
        if (Run(binDir_ + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), dataDir_, QStringLiteral("-l"), dir_.filePath(QStringLiteral("run/server.log")),
                 QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"),
                 QStringLiteral("start")})) {
            running_ = true;
            return AdminExec(QStringLiteral("CREATE ROLE geweigerd LOGIN"));
        }
    }
    return false;
}

bool PostgresServer::AdminExec(const QString &statement)
{
    const QString name = QStringLiteral("pg-admin-%1").arg(port_);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port_);
        db.setUserName(QStringLiteral("helpqen"));
        db.setDatabaseName(QStringLiteral("postgres"));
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
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString PostgresServer::CreateDatabase()
{
    if (!running_)
        return QString();
    const QString name = QStringLiteral("kb%1").arg(++databases_);
    if (!AdminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name)))
        return QString();
    return Url(name);
}

QString PostgresServer::Url(const QString &database, const QString &role) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(port_).arg(database);
}
