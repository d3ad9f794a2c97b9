#pragma once
// A whole table: every row, the columns in table order, updatable, with keyed lookup.
// Only the current row is held; each move or lookup reads one row by key.
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"

#include <QVector>

namespace dao {

class TableRecordset : public Recordset {
public:
    TableRecordset(Database &database, const TableInfo &table);

    bool Eof() const override { return eof_; }
    bool Bof() const override { return bof_; }
    void MoveFirst() override;
    void MoveNext() override;
    void MoveLast() override;
    int FieldCount() const override { return table_.columns.size(); }
    QString FieldName(int position) const override;
    QVariant Value(int position) const override;
    void SetValue(int position, const QVariant &value) override;
    void SetIndex(const QString &indexName) override;
    void Seek(const QString &comparison, const QVariant &key) override;
    bool NoMatch() const override { return noMatch_; }
    void AddNew() override;
    void Edit() override;
    void Update() override;
    void CancelUpdate() override;
    qint64 LastAddedKey() const override { return lastAddedKey_; }
    void Close() override;

private:
    enum class Mode { Browse, Editing, Adding };

    QString OrderKey() const;
    // Runs a one-row query; true when it found a row, which becomes the current one.
    bool ReadRow(const QString &statement, const QVariantList &bindings);
    void Reload();
    void CheckColumn(int position) const;
    void CheckOpen() const;

    Database &database_;
    TableInfo table_;
    QString quotedTable_;
    QString indexColumn_;  // empty: the table's stored order
    QVector<QVariant> row_;  // stored form
    QVector<QVariant> buffer_;
    QVector<bool> dirty_;
    QVariant rowid_;  // the current row's key
    qint64 lastAddedKey_ = 0;
    bool hasCurrent_ = false;
    bool eof_ = true;
    bool bof_ = true;
    bool noMatch_ = false;
    bool closed_ = false;
    Mode mode_ = Mode::Browse;
};

}  // namespace dao
