#pragma once
// The rows of a statement, read forward one at a time: nothing is gathered in memory.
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

    Database &database_;
    QString statement_;
    QVariantList parameters_;
    QSqlQuery query_;
    QVector<ColumnInfo> columns_;
    QVector<QVariant> heldRow_;  // the last row after MoveLast, when the query has moved past it
    bool holding_ = false;
    bool onRow_ = false;
    bool empty_ = true;
    bool closed_ = false;
};

}  // namespace dao
