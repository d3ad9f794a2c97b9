#pragma once
// What differs between the engines, in one place. Statements arrive as the program writes
// them (Jet style: #mm/dd/yyyy# date literals, an optional closing ";", names without
// quotes, SQLite's column types and NOCASE); each dialect turns them into what its engine
// speaks, reads the engine's catalogue, and names the pieces the recordsets build on.
#include "platform/dao/ValueConversion.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace dao {

enum class Engine { Sqlite, Postgres };

// What a knowledge base's schema is made of, as far as opening must know what exists.
enum class SchemaObject { Table, Column, Index, Trigger };

struct TableInfo {
    QString name;
    QVector<ColumnInfo> columns;
    // What identifies a row for as long as a recordset holds it: SQLite's rowid, on
    // PostgreSQL the table's one-column primary key, or its row address when it has none.
    QString rowKey;
    // The column the engine fills when a row is added (its counter), or empty.
    QString counterColumn;
};

// The catalogue: every table by its lower-case name.
using Catalogue = QHash<QString, TableInfo>;

class SqlDialect {
public:
    virtual ~SqlDialect() = default;
    static std::unique_ptr<SqlDialect> For(Engine engine);

    virtual Engine Kind() const = 0;
    // The statement in the engine's own words. Throws DaoError for a date literal that
    // names no real day.
    virtual QString Translate(const QString &statement, const Catalogue &catalogue) const = 0;
    // Reads every table with its columns. Throws DaoError.
    virtual Catalogue LoadCatalogue(QSqlDatabase &db) const = 0;
    // The column of the named index (any letter case), or empty when there is none.
    virtual QString IndexColumn(QSqlDatabase &db, const TableInfo &table, const QString &indexName) const = 0;
    // Starts a transaction that will write.
    virtual QString BeginStatement() const = 0;
    // Appended to a one-row read inside a transaction that will change that row.
    virtual QString LockRowClause() const = 0;
    // Appended to INSERT and UPDATE so that the statement returns the row's key followed
    // by the row; empty where the engine reports the key itself.
    virtual QString ReturningKeyClause(const TableInfo &table) const = 0;
    // Run inside a transaction before the knowledge base's schema changes: they then go
    // one at a time across connections, and what the translated schema names exists.
    virtual QStringList SchemaPreparation() const = 0;
    // The last value a table's counter gave out (0 when none), and setting it.
    virtual QString CounterQuery(const TableInfo &table) const = 0;
    virtual QStringList SetCounterStatements(const TableInfo &table, qint64 value) const = 0;
    // A statement with two parameters, the table and the object's name (for a table its own
    // name twice; any letter case), that gives a row when the object exists. Only reads the
    // catalogue, so any role that may read may ask.
    virtual QString ExistsQuery(SchemaObject kind) const = 0;
    // SQLite error codes and PostgreSQL states that mean: another connection got there
    // first; doing the same again may succeed.
    virtual bool IsContention(const QString &nativeCode) const = 0;
};

// Jet date literals and the closing ";" in the form every engine takes: '2026-12-22'.
// Throws DaoError for a date literal that names no real day.
QString TranslateStatement(const QString &statement);

// A table or column name as an SQL identifier, quoted.
QString QuoteIdentifier(const QString &name);

}  // namespace dao
