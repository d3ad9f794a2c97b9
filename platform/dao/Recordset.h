#pragma once
// A result of the engine: the rows of a statement (read forward) or a whole table
// (updatable, with keyed lookup through an index).
#include "platform/dao/Field.h"

#include <QString>
#include <QVariant>

namespace dao {

class Recordset {
public:
    virtual ~Recordset() = default;
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // EOF and BOF: both true on an empty result.
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual void MoveLast() = 0;

    virtual int FieldCount() const = 0;
    virtual QString FieldName(int position) const = 0;
    // Position of a column named in any letter case; throws DaoError when there is none.
    int FieldPosition(const QString &name) const;
    Field Fields(int position);
    Field Fields(const QString &name);

    // The current row's value; throws DaoError when there is no current row.
    virtual QVariant Value(int position) const = 0;
    virtual void SetValue(int position, const QVariant &value);

    // Keyed lookup (tables only): the index by name, then Seek with "=", "<", "<=", ">=", ">".
    virtual void SetIndex(const QString &indexName);
    virtual void Seek(const QString &comparison, const QVariant &key);
    virtual bool NoMatch() const { return false; }

    // AddNew/Edit ... Update (tables only). After an AddNew the current row stays the one
    // that was current before; the new row's counter is in LastAddedKey().
    virtual void AddNew();
    virtual void Edit();
    virtual void Update();
    virtual void CancelUpdate();
    virtual qint64 LastAddedKey() const { return 0; }

    virtual void Close() = 0;

protected:
    Recordset() = default;
    [[noreturn]] void NotUpdatable() const;
};

}  // namespace dao
