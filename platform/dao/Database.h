#pragma once
// The one open database: an SQLite file, or a PostgreSQL database on a server. Opening a
// name that is a table gives an updatable table recordset; anything else is a statement
// whose rows are read forward. What differs between the engines lives in the dialect.
#include "platform/dao/DaoError.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/ServerAddress.h"
#include "platform/dao/SqlDialect.h"
#include "platform/dao/ValueConversion.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <map>
#include <memory>

namespace dao {

class Database {
public:
    // Throws DaoError when the file is missing or is not a database.
    static std::unique_ptr<Database> OpenDatabase(const QString &path);
    // Throws DaoError, naming the server and the reason, when it cannot be reached or
    // refuses the log-on.
    static std::unique_ptr<Database> OpenServer(const ServerAddress &address);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A table by name (any letter case), or a statement with "?" parameters, always bound.
    std::unique_ptr<Recordset> OpenRecordset(const QString &source, const QVariantList &parameters = {});
    // A statement without rows (schema changes included).
    void Execute(const QString &statement, const QVariantList &parameters = {});
    // A statement as this engine runs it.
    QString Translate(const QString &statement);

    // Transactions write: each takes what it needs to write when it begins.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Inside a transaction, before schema changes: they go one at a time across connections.
    void PrepareSchemaChange();

    // On a server: a lock that every connection to this database sees, held until Unlock
    // or until this connection ends (a copy that crashed holds nothing). False when
    // another holds it. Throws DaoError when the engine cannot be asked, and on a file,
    // whose locks are files beside it (kb::RunLockFile).
    bool TryLock(const QString &name);
    void Unlock(const QString &name);

    // The file, or the server and database, for messages.
    QString Path() const { return path_; }
    Engine EngineKind() const { return dialect_->Kind(); }
    const SqlDialect &Dialect() const { return *dialect_; }

    // The catalogue the recordsets use; read again after another connection may have
    // changed the schema.
    void ReloadCatalogue();
    const TableInfo *Table(const QString &name) const;
    const Catalogue &Tables() const { return tables_; }
    // The column an index covers: a declared index of that name, else a column of that name.
    QString IndexColumn(const TableInfo &table, const QString &indexName);
    ColumnInfo ColumnForResult(const QString &table, const QString &column) const;
    // A prepared statement kept for reuse; callers read it at once and finish() it.
    QSqlQuery &Prepared(const QString &statement);
    QSqlDatabase Connection() const { return db_; }
    // Throws DaoError with what failed, where, and the engine's reason; contention (another
    // connection was first) is marked so that callers may try again. A server's refusal
    // reads as what it means (ServerMessages); its own text goes to the log alone.
    [[noreturn]] void Fail(const QString &what, const QSqlError &error) const;

    // On a server, a connection that was lost is opened again when a statement outside a
    // transaction needs it, waiting a few seconds for a server that restarts; never while
    // the connection holds a lock (TryLock), which went with the old connection. A failed
    // save is then marked as one to try again. Throws DaoError while the server stays away.
    void EnsureConnected();
    // Runs attempt; when it failed because the connection was lost and the connection
    // may be opened again, opens it and runs attempt once more.
    template <typename F>
    auto Retrying(F &&attempt) -> decltype(attempt())
    {
        EnsureConnected();
        try {
            return attempt();
        } catch (const DaoError &) {
            if (!LostAfterFailure())
                throw;
        }
        Reconnect();
        return attempt();
    }

private:
    explicit Database(Engine engine);
    void LoadCatalogue();
    // Opens db_ and sets the connection up; the reason it could not, or None.
    ServerFault Connect();
    bool MayReconnect() const { return lost_ && heldLocks_.isEmpty() && !inTransaction_; }
    // After any failure (a caller's own statement too): whether it was the connection
    // that went, and may be opened again.
    bool LostAfterFailure() const;
    void Reconnect();
    bool StillConnected() const;
    DaoError Error(const QString &what, const QSqlError &error, bool mayRetry) const;

    QString path_;
    ServerAddress address_;
    QString connectionName_;
    std::unique_ptr<SqlDialect> dialect_;
    QSqlDatabase db_;
    Catalogue tables_;
    QHash<QString, QSqlQuery> prepared_;
    QHash<QString, QString> translated_;
    QHash<QString, QString> indexColumns_;  // "table\nindex" -> column
    QSet<QString> heldLocks_;  // TryLock's, on a server
    mutable bool lost_ = false;  // the server's connection is gone
    bool awayAfterWait_ = false;  // the last reconnection waited in vain
    bool inTransaction_ = false;
    bool schemaChangedInTransaction_ = false;  // the catalogue must be read again on Rollback
};

}  // namespace dao
