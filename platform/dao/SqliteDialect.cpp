// The file engine: SQLite speaks the program's statements once the date literals are
// translated; its catalogue comes from its pragmas.
#include "platform/dao/DaoError.h"
#include "platform/dao/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace dao {
namespace {

// The counter statements are handed out as plain text without parameters, so the name has to be
// written into them. Doubling the quote keeps it one literal: O'Brien becomes 'O''Brien'.
QString TextLiteral(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Holds no state; every catalogue read uses the connection passed in. The empty clauses are
// meaningful: TableRecordset::Update sees an empty returning clause and asks the driver for the
// new key instead.
class SqliteDialect : public SqlDialect {
public:
    Engine Kind() const override { return Engine::Sqlite; }

    QString Translate(const QString &statement, const Catalogue &) const override
    {
        return TranslateStatement(statement);
    }

    Catalogue LoadCatalogue(QSqlDatabase &db) const override
    {
        Catalogue tables;
        QSqlQuery names(db);
        if (!names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
            throw DaoError(QStringLiteral("De tabellen kunnen niet worden gelezen: %1").arg(names.lastError().databaseText()));
        QStringList tableNames;
        while (names.next())
            tableNames << names.value(0).toString();
        for (const QString &name : tableNames) {
            TableInfo table;
            table.name = name;
            table.rowKey = QStringLiteral("rowid");
            QSqlQuery columns(db);
            if (!columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(name))))
                throw DaoError(QStringLiteral("De velden van tabel %1 kunnen niet worden gelezen: %2")
                                   .arg(name, columns.lastError().databaseText()));
            // Each row describes one column: value 1 is its name, 2 its declared type and 5 its
            // place in the primary key, counted from 1, or 0 when it is not part of it. The type
            // must be spelled INTEGER: a key declared INT is an ordinary column and no alias of
            // the rowid.
            while (columns.next()) {
                table.columns << DescribeColumn(columns.value(1).toString(), columns.value(2).toString());
                // An INTEGER PRIMARY KEY is the rowid, which the engine fills.
                if (columns.value(5).toInt() == 1 && columns.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    table.counterColumn = columns.value(1).toString();
            }
            // The lookup key is in lower case, while TableInfo keeps the name as the database
            // spells it.
            tables.insert(name.toLower(), table);
        }
        return tables;
    }

    // Every form binds the table first and the object's name second, so callers need not know the
    // kind. For a table both conditions test the same row, which is why its name is passed twice.
    QString ExistsQuery(SchemaObject kind) const override
    {
        switch (kind) {
        case SchemaObject::Column:
            return QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
        case SchemaObject::Table:
            return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table'"
                                  " AND tbl_name = ? COLLATE NOCASE AND name = ? COLLATE NOCASE");
        case SchemaObject::Index:
            return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index'"
                                  " AND tbl_name = ? COLLATE NOCASE AND name = ? COLLATE NOCASE");
        case SchemaObject::Trigger:
            return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger'"
                                  " AND tbl_name = ? COLLATE NOCASE AND name = ? COLLATE NOCASE");
        }
        return QString();
    }

    QString IndexColumn(QSqlDatabase &db, const TableInfo &table, const QString &indexName) const override
    {
        QSqlQuery list(db);
        if (!list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(QuoteIdentifier(table.name))))
            return QString();
        while (list.next()) {
            if (list.value(1).toString().compare(indexName, Qt::CaseInsensitive) != 0)
                continue;
            // Copied before finish(), after which the query has no row to read from. This is the
            // index's own spelling, not the caller's.
            const QString realName = list.value(1).toString();
            list.finish();
            QSqlQuery info(db);
            if (info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdentifier(realName))) && info.next())
                return info.value(2).toString();
            break;
        }
        return QString();
    }

    QString BeginStatement() const override
    {
        // Every transaction here writes. Taking the write lock at the start lets a busy
        // file be waited for; a lock upgraded halfway would fail at once instead.
        return QStringLiteral("BEGIN IMMEDIATE");
    }

    QString LockRowClause() const override { return QString(); }  // the whole file is locked already
    QString ReturningKeyClause(const TableInfo &) const override { return QString(); }
    QStringList SchemaPreparation() const override { return {}; }

    // sqlite_sequence has an entry only for a table declared AUTOINCREMENT that has been given a
    // row. Before that the query returns no row, which stands for 0.
    QString CounterQuery(const TableInfo &table) const override
    {
        return QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = %1").arg(TextLiteral(table.name));
    }

    // The order matters. An UPDATE would miss a table that has no entry yet; deleting first and
    // then inserting leaves exactly one. After setting 41 the next key is 42, unless the table
    // already holds a higher one.
    QStringList SetCounterStatements(const TableInfo &table, qint64 value) const override
    {
        return {QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1").arg(TextLiteral(table.name)),
                QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)").arg(TextLiteral(table.name)).arg(value)};
    }

    // The driver reports the code as text, so it is compared as text. SnapshotRecordset passes the
    // answer on in the DaoError it throws.
    bool IsContention(const QString &nativeCode) const override
    {
        return nativeCode == QLatin1String("5") || nativeCode == QLatin1String("6");  // BUSY, LOCKED
    }
};

}  // namespace

std::unique_ptr<SqlDialect> MakeSqliteDialect() { return std::make_unique<SqliteDialect>(); }

}  // namespace dao
