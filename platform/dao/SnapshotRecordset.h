#pragma once
// The rows of a statement, read forward one at a time: nothing is gathered in memory.
// On a server the rows come through a cursor, a batch at a time, so that other
// statements can run between two rows (a forward-only result of the server's driver
// would be lost by them).
#include "platform/dao/Recordset.h"
#include "platform/dao/ValueConversion.h"

#include <QSqlQuery>
#include <QVariantList>
#include <QVector>

namespace dao {

class Database;

class SnapshotRecordset : public Recordset {
public:
    SnapshotRecordset(Database &database, const QString &statement, const QVariantList &parameters);
    ~SnapshotRecordset() override;

    bool Eof() const override { return !onRow_; }
    bool Bof() const override { return empty_; }
    void MoveFirst() override;
    void MoveNext() override;
    void MoveLast() override;
    int FieldCount() const override { return columns_.size(); }
    QString FieldName(int position) const override;
    QVariant Value(int position) const override;
    void Close() override;

private:
    void Run();
    void RunOnce();
    // Moves to the next row of the result; false after the last.
    bool Step();
    void CloseCursor();
    [[noreturn]] void Fail(const QSqlQuery &query) const;

    Database &database_;
    QString statement_;
    QVariantList parameters_;
    QSqlQuery query_;
    QString cursor_;  // the server-side cursor, when rows come a batch at a time
    bool cursorDone_ = false;
    QVector<ColumnInfo> columns_;
    QVector<QVariant> heldRow_;  // the last row after MoveLast, when the query has moved past it
    bool holding_ = false;
    bool onRow_ = false;
    bool empty_ = true;
    bool closed_ = false;
};

}  // namespace dao
