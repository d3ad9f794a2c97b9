#pragma once
// The one open database file, over SQLite. Opening a name that is a table gives an
// updatable table recordset; anything else is a statement whose rows are read forward.
#include "platform/dao/Recordset.h"
#include "platform/dao/ValueConversion.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>

namespace dao {

struct TableInfo {
    QString name;
    QVector<ColumnInfo> columns;
};

class Database {
public:
    // Throws DaoError when the file is missing or is not a database.
    static std::unique_ptr<Database> OpenDatabase(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A table by name (any letter case), or a statement with "?" parameters, always bound.
    std::unique_ptr<Recordset> OpenRecordset(const QString &source, const QVariantList &parameters = {});
    // A statement without rows (schema changes included).
    void Execute(const QString &statement, const QVariantList &parameters = {});

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    QString Path() const { return path_; }

    // The catalogue the recordsets use.
    const TableInfo *Table(const QString &name) const;
    // The column an index covers: a declared index of that name, else a column of that name.
    QString IndexColumn(const TableInfo &table, const QString &indexName);
    ColumnInfo ColumnForResult(const QString &table, const QString &column) const;
    // A prepared statement kept for reuse; callers read it at once and finish() it.
    QSqlQuery &Prepared(const QString &statement);
    QSqlDatabase Connection() const { return db_; }

private:
    Database() = default;
    void LoadCatalogue();
    QString FindIndexColumn(const TableInfo &table, const QString &indexName);
    [[noreturn]] void Fail(const QString &what, const QSqlError &error) const;

    QString path_;
    QString connectionName_;
    QSqlDatabase db_;
    QHash<QString, TableInfo> tables_;  // key: lower-case name
    QHash<QString, QSqlQuery> prepared_;
    QHash<QString, QString> indexColumns_;  // "table\nindex" -> column
    bool inTransaction_ = false;
    bool schemaChangedInTransaction_ = false;  // the catalogue must be read again on Rollback
};

}  // namespace dao
