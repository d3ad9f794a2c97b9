#pragma once
// A PostgreSQL server of the test's own: initdb into a temporary directory, started on a
// free loopback port with its socket in that directory, trusting the test role
// "helpqen". As root it runs as the unprivileged user nobody, as CI needs. Stopped when
// the object goes, and by the system when the test process ends in any other way (the
// server is its child and is told to stop when its parent dies).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PostgresServer {
public:
    // durable: the server syncs its writes to disk as an installed one does (for
    // benchmarks); otherwise it skips that, as tests need no durability.
    explicit PostgresServer(bool durable = false);
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // One server for the whole test executable, started at first use.
    static PostgresServer &Shared();

    bool IsRunning() const { return running_; }
    // Why the server did not start.
    QString Error() const { return error_; }
    int Port() const { return port_; }
    // Where the server's programs are (psql among them).
    QString BinDir() const { return binDir_; }

    // Stops the server as an administrator does for an update (a fast shutdown: every
    // connection ends), and starts it again on the same port, waiting until it takes a
    // log-on. Both false, with Error() saying why, when that fails.
    bool Stop();
    bool Restart();
    // Runs a statement as the administrator, in the named database.
    bool AdminExec(const QString &statement, const QString &database);

    // A new, empty database; its URL for the test role. Empty when it cannot be made.
    QString CreateDatabase();
    QString Url(const QString &database, const QString &role = QStringLiteral("helpqen")) const;
    // The role that the server refuses to log on.
    static QString RefusedRole() { return QStringLiteral("geweigerd"); }
    // The role that logs on with a password (scram-sha-256), once a test makes it.
    static QString PasswordRole() { return QStringLiteral("metwachtwoord"); }

private:
    bool Start(bool durable);
    // Prepares a process of the server's user that ends with the test process.
    void Prepare(QProcess &process) const;
    bool Run(const QString &program, const QStringList &arguments);
    bool AdminExec(const QString &statement);
    // Starts the server process on port_ and waits until it takes a log-on.
    bool Launch();
    bool durable_ = false;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> server_;
    QString binDir_;
    QString dataDir_;
    QString socketDir_;
    int uid_ = -1;  // the unprivileged user the server runs as; -1: the current user
    int gid_ = -1;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
    QString error_;
};
