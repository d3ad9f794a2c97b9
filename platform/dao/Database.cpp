/*
 * Runs statements over one database connection and turns engine failures into DaoError. The open
 * functions connect and then load the catalogue that later lookups and translations use.
 * Statements pass through Translate to the dialect's form; a failure goes through Fail to Error,
 * which decides whether it may be tried again and sets lost_ when the server's connection is gone.
 * Outside a transaction and with no lock held, that flag lets Retrying reconnect and run the work
 * once more. Prepared queries and index columns belong to the current connection and schema, so
 * reconnecting or changing the schema empties both caches.
 */
#include "platform/dao/Database.h"

#include "platform/dao/DaoError.h"
#include "platform/dao/SnapshotRecordset.h"
#include "platform/dao/TableRecordset.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QDeadlineTimer>
#include <QThread>

namespace dao {
namespace {

// Another copy saving at the same moment holds the file for a few milliseconds, and a
// generation run for longer: wait for it rather than fail.
constexpr int kBusyTimeoutMs = 10000;
// A server that does not answer is reported after this many seconds.
constexpr int kConnectTimeoutSeconds = 10;
// A server that restarts (an update, a failover) is back within a few seconds; once it
// stayed away that long, later statements try once without waiting. The wait blocks:
// handling window events in the middle of a statement would let the user start another
// one on the same connection.
constexpr int kReconnectWaitMs = 3000;
// With a wait of 3000 ms this gives at most about 15 pauses, fewer when the attempts themselves
// take time.
constexpr int kReconnectPauseMs = 200;

// Qt registers connections by name for the whole process, and adding a name again replaces the
// earlier connection. The atomic counter gives "dao-0", "dao-1" and so on, also when threads open
// databases at once.
QString NextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("dao-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The keyword must be the very first text of the statement, in any letter case: "drop table x"
// becomes "DROP TABLE X" and matches. Execute uses the answer to choose between a prepared
// statement and a direct one followed by a reload of the catalogue.
bool IsSchemaStatement(const QString &sql)
{
    const QString head = sql.left(12).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER"))
           || head.startsWith(QLatin1String("DROP"));
}

}  // namespace

// Claims a name and picks the dialect; db_ stays invalid until one of the open functions adds the
// connection, a state the destructor can also clean up.
Database::Database(Engine engine) : connectionName_(NextConnectionName()), dialect_(SqlDialect::For(engine)) {}

std::unique_ptr<Database> Database::OpenDatabase(const QString &path)
{
    const QFileInfo info(path);
    // SQLite creates a missing file when it opens one, so a mistyped path would otherwise yield a
    // new, empty database.
    if (!info.exists())
        throw DaoError(QStringLiteral("Het bestand '%1' is niet gevonden.").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw DaoError(QStringLiteral("Het bestand '%1' kan niet worden gelezen.").arg(path));

    std::unique_ptr<Database> database(new Database(Engine::Sqlite));
    database->path_ = path;
    database->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database->connectionName_);
    database->db_.setDatabaseName(path);
    database->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!database->db_.open())
        throw DaoError(QStringLiteral("Het bestand '%1' kan niet worden geopend: %2")
                           .arg(path, database->db_.lastError().text()));
    // SQLite opens a file without reading its contents; the first query is what shows that it is
    // not a database. Reading sqlite_master works on a database without tables too.
    QSqlQuery probe(database->db_);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        throw DaoError(QStringLiteral("Het bestand '%1' is geen database: %2")
                           .arg(path, probe.lastError().databaseText()));
    probe.finish();
    database->LoadCatalogue();
    return database;
}

std::unique_ptr<Database> Database::OpenServer(const ServerAddress &address)
{
    QuietDriverMessages();
    const QString where = address.Display();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DaoError(QStringLiteral("De databaseserver %1 kan niet worden gebruikt: het stuurprogramma voor "
                                      "PostgreSQL (Qt's QPSQL, pakket libqt6sql6-psql) ontbreekt.")
                           .arg(where));
    std::unique_ptr<Database> database(new Database(Engine::Postgres));
    // Set before Connect, which names the server by path_ in the log.
    database->path_ = where;
    database->address_ = address;
    QSqlDatabase &db = database->db_;
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), database->connectionName_);
    db.setHostName(address.host);
    if (address.port > 0)
        db.setPort(address.port);
    db.setUserName(address.user);
    db.setDatabaseName(address.database);
    QStringList options = address.options;
    bool hasTimeout = false;
    for (const QString &option : options)
        hasTimeout = hasTimeout || option.startsWith(QLatin1String("connect_timeout="));
    // A connect_timeout given in the address wins over the default.
    if (!hasTimeout)
        options << QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    // The exception destroys the half-built object, and its destructor removes the connection name
    // again.
    if (const ServerFault fault = database->Connect(); fault != ServerFault::None || !db.isOpen())
        throw DaoError(ServerFaultText(fault, address), false, fault);
    database->LoadCatalogue();
    return database;
}

// Used for the first connection and for each attempt of Reconnect. It reports the fault instead of
// throwing, so that Reconnect can choose between waiting and giving up.
ServerFault Database::Connect()
{
    if (!db_.open()) {
        const QSqlError error = db_.lastError();
        LogServerText(path_, ServerReason(error));
        const ServerFault fault = ClassifyServerError(error);
        // Nothing was open yet, so a connection cannot have been lost here: both "lost" and an
        // unrecognised reason are reported as unreachable.
        return fault == ServerFault::None || fault == ServerFault::Lost ? ServerFault::Unreachable : fault;
    }
    QSqlQuery quiet(db_);
    // The server's notices and warnings ("already exists, skipping", "no transaction in
    // progress" after a failed commit) are no news to the user, and libpq would print them.
    if (!quiet.exec(QStringLiteral("SET client_min_messages TO error"))) {
        const QSqlError error = quiet.lastError();
        LogServerText(path_, ServerReason(error));
        // Releases the query's hold on the connection before it is closed. The connection is not
        // left open half set up.
        quiet = QSqlQuery();
        db_.close();
        const ServerFault fault = ClassifyServerError(error);
        return fault == ServerFault::None ? ServerFault::Lost : fault;
    }
    return ServerFault::None;
}

// Does not probe the server: it acts only when an earlier failure has set lost_, so in normal use
// it costs nothing.
void Database::EnsureConnected()
{
    if (MayReconnect())
        Reconnect();
}

// Tries at least once, then repeats after a pause while the fault may pass and time is left. On
// return the connection is usable; otherwise a DaoError carries the last fault.
void Database::Reconnect()
{
    // Prepared queries belong to the old connection and must go before it is closed.
    prepared_.clear();
    indexColumns_.clear();
    if (db_.isOpen())
        db_.close();
    // A deadline of 0 has expired at once, so the loop makes exactly one attempt; otherwise
    // attempts may start during 3000 ms.
    const QDeadlineTimer deadline(awayAfterWait_ ? 0 : kReconnectWaitMs);
    ServerFault fault = ServerFault::Unreachable;
    for (;;) {
        fault = Connect();
        if (fault == ServerFault::None) {
            lost_ = false;
            awayAfterWait_ = false;
            LogServerText(path_, QStringLiteral("de verbinding is opnieuw geopend"));
            return;
        }
        // A refusal (a password, a right) does not pass by waiting; a server that
        // restarts or is full may.
        if ((!IsConnectionFault(fault) && fault != ServerFault::TooMany) || deadline.hasExpired())
            break;
        QThread::msleep(kReconnectPauseMs);
    }
    // Remembered only for faults that waiting might cure. After a refused password the flag is
    // false, so the next call may wait its full time again.
    awayAfterWait_ = IsConnectionFault(fault) || fault == ServerFault::TooMany;
    // Connect reports Lost when its first statement fails, but to the caller the server is simply
    // not to be reached.
    if (fault == ServerFault::Lost)
        fault = ServerFault::Unreachable;
    throw DaoError(ServerFaultText(fault, address_), false, fault);
}

// Retrying calls this after a DaoError. The probe covers failures that did not pass through Error
// and so left lost_ unset. Inside a transaction there is no probe and the answer is false, because
// the earlier statements of the transaction went with the connection.
bool Database::LostAfterFailure() const
{
    if (!lost_ && dialect_->Kind() == Engine::Postgres && !inTransaction_ && !StillConnected())
        lost_ = true;
    return MayReconnect();
}

// Costs a round trip to the server, so it is asked only after a failure.
bool Database::StillConnected() const
{
    if (!db_.isOpen())
        return false;
    QSqlQuery probe(db_);
    // In a transaction that failed the server refuses every statement but is still there.
    return probe.exec(QStringLiteral("SELECT 1")) || probe.lastError().nativeErrorCode() == QLatin1String("25P02");
}

// The order matters: Qt can remove a connection cleanly only when no query or QSqlDatabase copy
// uses it. So the prepared queries go first, an open transaction is rolled back, and db_ is
// replaced by an empty handle before the name is removed.
Database::~Database()
{
    prepared_.clear();
    if (db_.isOpen()) {
        if (inTransaction_)
            db_.rollback();
        db_.close();
    }
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

// Translations depend on the tables known at the time, so the cached ones are dropped together
// with the old catalogue.
void Database::LoadCatalogue()
{
    translated_.clear();
    tables_ = dialect_->LoadCatalogue(db_);
}

void Database::ReloadCatalogue()
{
    prepared_.clear();
    indexColumns_.clear();
    LoadCatalogue();
}

// Catalogue keys are lower case, hence the conversion. The pointer leads into tables_ and must not
// be used after the catalogue is loaded again; an unknown name gives nullptr.
const TableInfo *Database::Table(const QString &name) const
{
    const auto it = tables_.constFind(name.toLower());
    return it == tables_.constEnd() ? nullptr : &it.value();
}

QString Database::IndexColumn(const TableInfo &table, const QString &indexName)
{
    // The line break keeps the parts apart: without it table "ab" with index "c" and table "a"
    // with index "bc" would share the key "abc".
    const QString cacheKey = table.name.toLower() + QLatin1Char('\n') + indexName.toLower();
    if (const auto it = indexColumns_.constFind(cacheKey); it != indexColumns_.constEnd())
        return it.value();
    QString column = dialect_->IndexColumn(db_, table, indexName);
    if (column.isEmpty()) {
        for (const ColumnInfo &c : table.columns)
            if (c.name.compare(indexName, Qt::CaseInsensitive) == 0)
                column = c.name;
    }
    if (column.isEmpty())
        throw DaoError(QStringLiteral("De tabel %1 heeft geen index '%2'.").arg(table.name, indexName));
    // Only a found column is cached; a name that failed is looked up again next time.
    indexColumns_.insert(cacheKey, column);
    return column;
}

// Looks in the named table first, then takes the first column of that name in the whole catalogue.
// A computed column or alias that matches nothing gets a ColumnInfo with just its name, so callers
// need not handle a failure.
ColumnInfo Database::ColumnForResult(const QString &table, const QString &column) const
{
    if (!table.isEmpty()) {
        if (const TableInfo *t = Table(table))
            for (const ColumnInfo &c : t->columns)
                if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                    return c;
    }
    for (const TableInfo &t : tables_)
        for (const ColumnInfo &c : t.columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c;
    ColumnInfo unknown;
    unknown.name = column;
    return unknown;
}

QString Database::Translate(const QString &statement)
{
    auto it = translated_.constFind(statement);
    if (it == translated_.constEnd())
        it = translated_.insert(statement, dialect_->Translate(statement, tables_));
    return it.value();
}

// The returned reference points into prepared_, so another call that adds a statement, a
// reconnection or a schema change can make it invalid. The key is the translated text.
QSqlQuery &Database::Prepared(const QString &statement)
{
    auto it = prepared_.find(statement);
    if (it == prepared_.end()) {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        // A query that could not be prepared is not stored, so the next call prepares it afresh.
        if (!query.prepare(statement))
            Fail(QStringLiteral("De opdracht kan niet worden voorbereid"), query.lastError());
        it = prepared_.insert(statement, query);
    }
    return it.value();
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString &source, const QVariantList &parameters)
{
    // Parameters rule out a table: a bare table name with parameters is handled as a statement.
    if (const TableInfo *table = Table(source.trimmed()); table && parameters.isEmpty())
        return std::make_unique<TableRecordset>(*this, *table);
    return std::make_unique<SnapshotRecordset>(*this, Translate(source), parameters);
}

void Database::Execute(const QString &statement, const QVariantList &parameters)
{
    const QString sql = Translate(statement);
    if (!IsSchemaStatement(sql)) {
        // Fetches the query inside the lambda, because a reconnection between two attempts empties
        // prepared_ and a reference kept from the first would dangle.
        const auto run = [&] {
            QSqlQuery &query = Prepared(sql);
            for (int i = 0; i < parameters.size(); ++i)
                query.bindValue(i, parameters.at(i));
            const bool done = query.exec();
            // Copied before finish(), which can clear the query's error.
            const QSqlError error = query.lastError();
            query.finish();
            if (!done)
                Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), error);
        };
        // A lone statement can be repeated on a new connection. Within a transaction that would
        // run it without the statements before it, so the failure goes to the caller, who must
        // repeat the whole transaction.
        if (inTransaction_)
            run();
        else
            Retrying(run);
        return;
    }
    // Schema statements take no parameters, and a server does not prepare them.
    QSqlQuery query(db_);
    if (!parameters.isEmpty())
        throw DaoError(QStringLiteral("Een wijziging van de tabellen heeft geen parameters."));
    if (!query.exec(sql))
        Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), query.lastError());
    query.finish();
    // Prepared statements and index columns may describe tables that have just changed.
    prepared_.clear();
    indexColumns_.clear();
    LoadCatalogue();
    // Lets Rollback know that the catalogue now holds changes that it will undo.
    schemaChangedInTransaction_ = inTransaction_;
}

void Database::BeginTrans()
{
    if (inTransaction_)
        throw DaoError(QStringLiteral("Er loopt al een transactie."));
    // inTransaction_ is still false here, which is what allows a reconnection; it becomes true
    // only once the engine has accepted the start.
    Retrying([this] {
        QSqlQuery begin(db_);
        if (!begin.exec(dialect_->BeginStatement()))
            Fail(QStringLiteral("De transactie kan niet beginnen"), begin.lastError());
    });
    inTransaction_ = true;
}

// Without a transaction this does nothing. After a refusal by a server that is still there the
// transaction stays open, and the caller ends it with Rollback; when the server is gone, so is the
// transaction.
void Database::CommitTrans()
{
    if (!inTransaction_)
        return;
    if (!db_.commit()) {
        // Whether a commit whose connection broke was stored nobody can tell: not again.
        const DaoError error = Error(QStringLiteral("De wijzigingen kunnen niet worden vastgelegd"), db_.lastError(), false);
        if (error.Unreachable())
            inTransaction_ = false;
        throw error;
    }
    inTransaction_ = false;
    schemaChangedInTransaction_ = false;
}

void Database::Rollback()
{
    if (!inTransaction_)
        return;
    // Cleared before the engine is asked, so the object is out of the transaction even when the
    // rollback itself fails.
    inTransaction_ = false;
    db_.rollback();
    if (schemaChangedInTransaction_) {
        // A table made in the transaction is gone again.
        schemaChangedInTransaction_ = false;
        prepared_.clear();
        indexColumns_.clear();
        try {
            LoadCatalogue();
        } catch (const DaoError &) {
            // Rollback is the way out of a failure; the next statement reports the engine's.
        }
    }
}

// Runs the dialect's statements in order and stops at the first that fails.
void Database::PrepareSchemaChange()
{
    for (const QString &statement : dialect_->SchemaPreparation()) {
        QSqlQuery query(db_);
        if (!query.exec(statement))
            Fail(QStringLiteral("De kennisbank kan niet worden bijgewerkt"), query.lastError());
    }
}

// Asks without waiting: false comes back at once when another connection has the lock. The name is
// hashed to a number, so two names with the same hash would share one lock.
bool Database::TryLock(const QString &name)
{
    if (dialect_->Kind() == Engine::Postgres) {
        const bool taken = Retrying([&] {
            QSqlQuery query(db_);
            query.prepare(QStringLiteral("SELECT pg_try_advisory_lock(7310, hashtext(?))"));
            query.addBindValue(name);
            if (!query.exec() || !query.next())
                Fail(QStringLiteral("De vergrendeling '%1' kan niet worden gevraagd").arg(name), query.lastError());
            return query.value(0).toBool();
        });
        // From here on MayReconnect is false: a new connection would not have the lock, and work
        // that relies on it would go on unprotected.
        if (taken)
            heldLocks_.insert(name);
        return taken;
    }
    throw DaoError(QStringLiteral("De vergrendeling '%1' kan alleen op een databaseserver worden gevraagd.").arg(name));
}

void Database::Unlock(const QString &name)
{
    if (dialect_->Kind() == Engine::Postgres) {
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("SELECT pg_advisory_unlock(7310, hashtext(?))"));
        query.addBindValue(name);
        query.exec();  // the server lets go of it at the end of the connection in any case
        heldLocks_.remove(name);
    }
}

void Database::Fail(const QString &what, const QSqlError &error) const
{
    throw Error(what, error, true);
}

// Builds the exception without throwing it, so CommitTrans can look at it first. The "try again"
// mark is set for contention, or for a lost connection when mayRetry is true and no lock is held.
// For example, code 08006 from a save gives Lost and is marked; the same code from a commit is
// not.
DaoError Database::Error(const QString &what, const QSqlError &error, bool mayRetry) const
{
    const bool contention = dialect_->IsContention(error.nativeErrorCode());
    if (dialect_->Kind() != Engine::Postgres) {
        const QString detail = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
        if (detail.isEmpty())
            return DaoError(QStringLiteral("%1 (%2).").arg(what, path_), contention);
        return DaoError(QStringLiteral("%1 (%2): %3").arg(what, path_, detail), contention);
    }
    const QString reason = ServerReason(error);
    LogServerText(path_, QStringLiteral("%1: %2").arg(what, reason));
    ServerFault fault = ClassifyServerError(error);
    // An unrecognised error may still come from a broken connection, so the server is asked before
    // the statement is blamed.
    if (fault == ServerFault::None && !StillConnected())
        fault = ServerFault::Lost;
    // This is what makes a later EnsureConnected or Retrying open the connection again.
    if (IsConnectionFault(fault))
        lost_ = true;
    if (fault == ServerFault::None) {
        // The statement itself was refused (a rule of the table, a trigger): its reason is
        // the news.
        if (reason.isEmpty())
            return DaoError(QStringLiteral("%1 (%2).").arg(what, path_), contention);
        return DaoError(QStringLiteral("%1 (%2): %3").arg(what, path_, reason), contention);
    }
    // A save that lost its connection may be done again on a new one.
    const bool again = mayRetry && IsConnectionFault(fault) && heldLocks_.isEmpty();
    return DaoError(QStringLiteral("%1. %2").arg(what, ServerFaultText(fault, address_)), contention || again, fault);
}

}  // namespace dao
