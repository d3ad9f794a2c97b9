#include "platform/dao/Database.h"

#include "platform/dao/DaoError.h"
#include "platform/dao/SnapshotRecordset.h"
#include "platform/dao/SqlDialect.h"
#include "platform/dao/TableRecordset.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace dao {
namespace {
constexpr int kBusyTimeoutMs = 10000;
}  // namespace

std::unique_ptr<Database> Database::OpenDatabase(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DaoError(QStringLiteral("Het bestand '%1' is niet gevonden.").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw DaoError(QStringLiteral("Het bestand '%1' kan niet worden gelezen.").arg(path));

    static QAtomicInt counter;
    std::unique_ptr<Database> database(new Database);
    database->path_ = path;
    database->connectionName_ = QStringLiteral("dao-%1").arg(counter.fetchAndAddRelaxed(1));
    database->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database->connectionName_);
    database->db_.setDatabaseName(path);
    // Another copy saving at the same moment holds the file for a few milliseconds: wait
    // for it rather than fail.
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
    tables_.clear();
    QSqlQuery names(db_);
    if (!names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
        Fail(QStringLiteral("De tabellen kunnen niet worden gelezen"), names.lastError());
    QStringList tableNames;
    while (names.next())
        tableNames << names.value(0).toString();
    for (const QString &name : tableNames) {
        TableInfo table;
        table.name = name;
        QSqlQuery columns(db_);
        if (!columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(name))))
            Fail(QStringLiteral("De velden van tabel %1 kunnen niet worden gelezen").arg(name), columns.lastError());
        while (columns.next())
            table.columns << DescribeColumn(columns.value(1).toString(), columns.value(2).toString());
        tables_.insert(name.toLower(), table);
    }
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
    const QString column = FindIndexColumn(table, indexName);
    indexColumns_.insert(cacheKey, column);
    return column;
}

QString Database::FindIndexColumn(const TableInfo &table, const QString &indexName)
{
    QSqlQuery list(db_);
    if (list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(QuoteIdentifier(table.name)))) {
        while (list.next()) {
            if (list.value(1).toString().compare(indexName, Qt::CaseInsensitive) != 0)
                continue;
            const QString realName = list.value(1).toString();
            list.finish();
            QSqlQuery info(db_);
            if (info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdentifier(realName))) && info.next())
                return info.value(2).toString();
            break;
        }
    }
    for (const ColumnInfo &column : table.columns)
        if (column.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return column.name;
    throw DaoError(QStringLiteral("De tabel %1 heeft geen index '%2'.").arg(table.name, indexName));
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
    return std::make_unique<SnapshotRecordset>(*this, TranslateStatement(source), parameters);
}

void Database::Execute(const QString &statement, const QVariantList &parameters)
{
    const QString sql = TranslateStatement(statement);
    QSqlQuery query(db_);
    if (!query.prepare(sql))
        Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), query.lastError());
    for (const QVariant &p : parameters)
        query.addBindValue(p);
    if (!query.exec())
        Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), query.lastError());
    query.finish();
    const QString head = sql.left(12).toUpper();
    if (head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER"))
        || head.startsWith(QLatin1String("DROP"))) {
        prepared_.clear();
        indexColumns_.clear();
        LoadCatalogue();
    }
}

void Database::BeginTrans()
{
    if (inTransaction_)
        throw DaoError(QStringLiteral("Er loopt al een transactie."));
    // Every transaction here writes. Taking the write lock at the start lets a busy file
    // be waited for; a lock upgraded halfway would fail at once instead.
    QSqlQuery begin(db_);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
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
}

void Database::Rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    db_.rollback();
}

void Database::Fail(const QString &what, const QSqlError &error) const
{
    QString detail = error.databaseText();
    if (detail.isEmpty())
        detail = error.text();
    throw DaoError(QStringLiteral("%1 (%2): %3").arg(what, path_, detail));
}

}  // namespace dao
