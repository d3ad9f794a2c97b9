#pragma once
// A PostgreSQL server of the test's own: initdb into a temporary directory, started on a
// free loopback port with its socket in that directory, trusting the test role
// "helpqen". As root it runs as the unprivileged user nobody, as CI needs. Stopped when
// the object goes.
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // One server for the whole test executable, started at first use.
    static PostgresServer &Shared();

    bool IsRunning() const { return running_; }
    // Why the server did not start.
    QString Error() const { return error_; }
    int Port() const { return port_; }

    // A new, empty database; its URL for the test role. Empty when it cannot be made.
    QString CreateDatabase();
    QString Url(const QString &database, const QString &role = QStringLiteral("helpqen")) const;
    // The role that the server refuses to log on.
    static QString RefusedRole() { return QStringLiteral("geweigerd"); }

private:
    bool Start();
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    bool AdminExec(const QString &statement);

    QTemporaryDir dir_;
    QString binDir_;
    QString dataDir_;
    QString socketDir_;
    QString runAs_;  // empty: as the current user
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
    QString error_;
};
