#include "platform/dao/Database.h"

#include "platform/dao/DaoError.h"
#include "platform/dao/SnapshotRecordset.h"
#include "platform/dao/TableRecordset.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace dao {
namespace {

// Another copy saving at the same moment holds the file for a few milliseconds, and a
// generation run for longer: wait for it rather than fail.
constexpr int kBusyTimeoutMs = 10000;
// A server that does not answer is reported after this many seconds.
constexpr int kConnectTimeoutSeconds = 10;

QString NextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("dao-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool IsSchemaStatement(const QString &sql)
{
    const QString head = sql.left(12).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER"))
           || head.startsWith(QLatin1String("DROP"));
}

// libpq's reason, on one line, without its hints.
QString ServerReason(const QSqlError &error)
{
    QString reason = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    reason.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QStringList lines = reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &line : lines)
        if (!line.trimmed().startsWith(QLatin1String("Is the server running")))
            kept << line.trimmed();
    reason = kept.join(QLatin1Char(' '));
    reason.remove(QStringLiteral("QPSQL: Unable to connect"));
    return reason.trimmed();
}

bool IsRefusedLogOn(const QString &reason)
{
    for (const char *mark : {"authentication", "pg_hba.conf", "password", "role ", "permission denied",
                             "does not exist", "rejected", "not permitted"})
        if (reason.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

Database::Database(Engine engine) : connectionName_(NextConnectionName()), dialect_(SqlDialect::For(engine)) {}

std::unique_ptr<Database> Database::OpenDatabase(const QString &path)
{
    const QFileInfo info(path);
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
    const QString where = address.Display();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DaoError(QStringLiteral("De databaseserver %1 kan niet worden gebruikt: het stuurprogramma voor "
                                      "PostgreSQL (Qt's QPSQL, pakket libqt6sql6-psql) ontbreekt.")
                           .arg(where));
    std::unique_ptr<Database> database(new Database(Engine::Postgres));
    database->path_ = where;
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
    if (!hasTimeout)
        options << QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString reason = ServerReason(db.lastError());
        if (IsRefusedLogOn(reason))
            throw DaoError(QStringLiteral("De databaseserver %1 weigert de aanmelding: %2").arg(where, reason));
        throw DaoError(QStringLiteral("De databaseserver %1 is niet bereikbaar: %2").arg(where, reason));
    }
    QSqlQuery quiet(db);
    // The server's notices and warnings ("already exists, skipping", "no transaction in
    // progress" after a failed commit) are no news to the user, and libpq would print them.
    if (!quiet.exec(QStringLiteral("SET client_min_messages TO error")))
        database->Fail(QStringLiteral("De verbinding kan niet worden ingesteld"), quiet.lastError());
    database->LoadCatalogue();
    return database;
}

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

const TableInfo *Database::Table(const QString &name) const
{
    const auto it = tables_.constFind(name.toLower());
    return it == tables_.constEnd() ? nullptr : &it.value();
}

QString Database::IndexColumn(const TableInfo &table, const QString &indexName)
{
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
    indexColumns_.insert(cacheKey, column);
    return column;
}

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

QSqlQuery &Database::Prepared(const QString &statement)
{
    auto it = prepared_.find(statement);
    if (it == prepared_.end()) {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            Fail(QStringLiteral("De opdracht kan niet worden voorbereid"), query.lastError());
        it = prepared_.insert(statement, query);
    }
    return it.value();
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString &source, const QVariantList &parameters)
{
    if (const TableInfo *table = Table(source.trimmed()); table && parameters.isEmpty())
        return std::make_unique<TableRecordset>(*this, *table);
    return std::make_unique<SnapshotRecordset>(*this, Translate(source), parameters);
}

void Database::Execute(const QString &statement, const QVariantList &parameters)
{
    const QString sql = Translate(statement);
    if (!IsSchemaStatement(sql)) {
        QSqlQuery &query = Prepared(sql);
        for (int i = 0; i < parameters.size(); ++i)
            query.bindValue(i, parameters.at(i));
        const bool done = query.exec();
        const QSqlError error = query.lastError();
        query.finish();
        if (!done)
            Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), error);
        return;
    }
    // Schema statements take no parameters, and a server does not prepare them.
    QSqlQuery query(db_);
    if (!parameters.isEmpty())
        throw DaoError(QStringLiteral("Een wijziging van de tabellen heeft geen parameters."));
    if (!query.exec(sql))
        Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), query.lastError());
    query.finish();
    prepared_.clear();
    indexColumns_.clear();
    LoadCatalogue();
    schemaChangedInTransaction_ = inTransaction_;
}

void Database::BeginTrans()
{
    if (inTransaction_)
        throw DaoError(QStringLiteral("Er loopt al een transactie."));
    QSqlQuery begin(db_);
    if (!begin.exec(dialect_->BeginStatement()))
        Fail(QStringLiteral("De transactie kan niet beginnen"), begin.lastError());
    inTransaction_ = true;
}

void Database::CommitTrans()
{
    if (!inTransaction_)
        return;
    if (!db_.commit())
        Fail(QStringLiteral("De wijzigingen kunnen niet worden vastgelegd"), db_.lastError());
    inTransaction_ = false;
    schemaChangedInTransaction_ = false;
}

void Database::Rollback()
{
    if (!inTransaction_)
        return;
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

void Database::PrepareSchemaChange()
{
    for (const QString &statement : dialect_->SchemaPreparation()) {
        QSqlQuery query(db_);
        if (!query.exec(statement))
            Fail(QStringLiteral("De kennisbank kan niet worden bijgewerkt"), query.lastError());
    }
}

bool Database::TryLock(const QString &name)
{
    if (dialect_->Kind() == Engine::Postgres) {
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("SELECT pg_try_advisory_lock(7310, hashtext(?))"));
        query.addBindValue(name);
        if (!query.exec() || !query.next())
            Fail(QStringLiteral("De vergrendeling '%1' kan niet worden gevraagd").arg(name), query.lastError());
        return query.value(0).toBool();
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
    }
}

void Database::Fail(const QString &what, const QSqlError &error) const
{
    QString detail = error.databaseText();
    if (detail.isEmpty())
        detail = error.text();
    throw DaoError(QStringLiteral("%1 (%2): %3").arg(what, path_, detail.trimmed()),
                   dialect_->IsContention(error.nativeErrorCode()));
}

}  // namespace dao
