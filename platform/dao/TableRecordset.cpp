/*
 * Walks and changes a table one row at a time, with no query left open between calls. A step
 * forward asks for the first row beyond the current key, so changes made meanwhile are seen. Reads
 * go through ReadRow, which keeps the row and its key for the next step. Writing goes in order:
 * AddNew or Edit opens a buffer, SetValue fills and marks fields, and Update writes the marked
 * ones or CancelUpdate drops them. SetIndex chooses the order of the rows and must come before
 * Seek.
 */
#include "platform/dao/TableRecordset.h"

#include "platform/dao/DaoError.h"
#include "platform/dao/SqlDialect.h"

#include <QSqlError>

namespace dao {
TableRecordset::TableRecordset(Database &database, const TableInfo &table)
    : database_(database), table_(table), quotedTable_(QuoteIdentifier(table.name))
{
    MoveFirst();
}

// The index column is quoted here, whereas the row key goes into statements just as TableInfo
// gives it.
QString TableRecordset::OrderKey() const { return indexColumn_.isEmpty() ? table_.rowKey : QuoteIdentifier(indexColumn_); }

void TableRecordset::CheckOpen() const
{
    if (closed_)
        throw DaoError(QStringLiteral("De tabel %1 is gesloten.").arg(table_.name));
}

void TableRecordset::CheckColumn(int position) const
{
    if (position < 0 || position >= table_.columns.size())
        throw DaoError(QStringLiteral("De tabel %1 heeft geen veld op positie %2.").arg(table_.name).arg(position));
}

// Each statement must select the row key first and then *, so table column i is result value i +
// 1. When no row is found, rowid_ and row_ keep their old contents and only hasCurrent_ tells that
// they no longer count.
bool TableRecordset::ReadRow(const QString &statement, const QVariantList &bindings)
{
    // The query is fetched and bound anew on each try, because a retry may run on another
    // connection than the one it was prepared on.
    const auto run = [&]() -> QSqlQuery & {
        QSqlQuery &query = database_.Prepared(statement);
        for (int i = 0; i < bindings.size(); ++i)
            query.bindValue(i, bindings.at(i));
        if (!query.exec()) {
            // Copied first, because finish() may clear the error.
            const QSqlError error = query.lastError();
            query.finish();
            database_.Fail(QStringLiteral("De tabel %1 kan niet worden gelezen").arg(table_.name), error);
        }
        return query;
    };
    // No retry inside a transaction: a new connection would not have the transaction's earlier
    // changes.
    QSqlQuery &query = database_.InTransaction() ? run() : database_.Retrying(run);
    const bool found = query.next();
    if (found) {
        rowid_ = query.value(0);
        row_.resize(table_.columns.size());
        for (int i = 0; i < table_.columns.size(); ++i)
            row_[i] = query.value(i + 1);
    }
    // Ends the read but leaves the statement prepared for the next call; the values were copied
    // above.
    query.finish();
    hasCurrent_ = found;
    return found;
}

void TableRecordset::MoveFirst()
{
    CheckOpen();
    // The row key is the second sort key, so rows with equal index values have a fixed order that
    // MoveNext can continue.
    const bool found = ReadRow(QStringLiteral("SELECT %3, * FROM %1 ORDER BY %2, %3 LIMIT 1").arg(quotedTable_, OrderKey(), table_.rowKey), {});
    eof_ = bof_ = !found;
    noMatch_ = false;
}

void TableRecordset::MoveLast()
{
    CheckOpen();
    const bool found = ReadRow(QStringLiteral("SELECT %3, * FROM %1 ORDER BY %2 DESC, %3 DESC LIMIT 1").arg(quotedTable_, OrderKey(), table_.rowKey), {});
    eof_ = bof_ = !found;
    noMatch_ = false;
}

// Continues after the pair of index value and row key, not after the value alone. From (A, 7) the
// next row may be (A, 9) and only then (B, 3); comparing the value alone would skip (A, 9).
void TableRecordset::MoveNext()
{
    CheckOpen();
    if (!hasCurrent_)
        throw DaoError(QStringLiteral("Er is geen huidige record in tabel %1.").arg(table_.name));
    bool found;
    if (indexColumn_.isEmpty()) {
        found = ReadRow(QStringLiteral("SELECT %2, * FROM %1 WHERE %2 > ? ORDER BY %2 LIMIT 1").arg(quotedTable_, table_.rowKey), {rowid_});
    } else {
        int keyPos = 0;
        for (int i = 0; i < table_.columns.size(); ++i)
            if (table_.columns[i].name == indexColumn_)
                keyPos = i;
        const QVariant key = row_.value(keyPos);
        const QString k = QuoteIdentifier(indexColumn_);
        // A comparison with NULL matches nothing, so a row with an empty key needs its own
        // condition: first the other empty keys with a higher row key, then the filled ones.
        // SQLite sorts NULL first, which fits this order.
        if (key.isNull())
            found = ReadRow(QStringLiteral("SELECT %3, * FROM %1 WHERE (%2 IS NULL AND %3 > ?) OR %2 IS NOT NULL ORDER BY %2, %3 LIMIT 1")
                                .arg(quotedTable_, k, table_.rowKey), {rowid_});
        else
            found = ReadRow(QStringLiteral("SELECT %3, * FROM %1 WHERE %2 > ? OR (%2 = ? AND %3 > ?) ORDER BY %2, %3 LIMIT 1")
                                .arg(quotedTable_, k, table_.rowKey), {key, key, rowid_});
    }
    // Past the last row hasCurrent_ is false as well, so another MoveNext throws.
    eof_ = !found;
    bof_ = false;
    noMatch_ = false;
}

QString TableRecordset::FieldName(int position) const
{
    CheckColumn(position);
    return table_.columns.at(position).name;
}

QVariant TableRecordset::Value(int position) const
{
    CheckColumn(position);
    // During an edit or addition the pending values are shown. After AddNew, a field not yet set
    // reads as an empty value, even where the engine will fill in a default.
    if (mode_ != Mode::Browse)
        return FromStored(table_.columns.at(position), buffer_.at(position));
    if (!hasCurrent_)
        throw DaoError(QStringLiteral("Er is geen huidige record in tabel %1.").arg(table_.name));
    return FromStored(table_.columns.at(position), row_.at(position));
}

void TableRecordset::SetValue(int position, const QVariant &value)
{
    CheckColumn(position);
    if (mode_ == Mode::Browse)
        throw DaoError(QStringLiteral("Tabel %1: er is geen bewerking of toevoeging gestart.").arg(table_.name));
    // Converted on the way in, so the buffer holds the same stored form as row_ and Value can
    // treat both alike.
    buffer_[position] = ToStored(table_.columns.at(position), value);
    dirty_[position] = true;
}

// Does not move: the current row stays, and the next MoveNext continues from it in the new order.
void TableRecordset::SetIndex(const QString &indexName)
{
    CheckOpen();
    indexColumn_ = database_.IndexColumn(table_, indexName);
}

// Finds the row nearest to the key on the side asked for. With keys 10, 20 and 30, ">=" 15 gives
// 20, and "<" 25 also gives 20 because that side is sorted downwards. Among equal keys an upward
// search takes the lowest row key, a downward one the highest.
void TableRecordset::Seek(const QString &comparison, const QVariant &key)
{
    CheckOpen();
    if (indexColumn_.isEmpty())
        throw DaoError(QStringLiteral("Tabel %1: er is geen index gekozen.").arg(table_.name));
    const QString op = comparison.trimmed();
    QString order = QStringLiteral("ASC");
    // The operator becomes part of the statement's text, so nothing but these five may get
    // through.
    if (op != QLatin1String("=") && op != QLatin1String(">=") && op != QLatin1String(">")) {
        if (op != QLatin1String("<") && op != QLatin1String("<="))
            throw DaoError(QStringLiteral("Onbekende vergelijking '%1'.").arg(comparison));
        order = QStringLiteral("DESC");
    }
    ColumnInfo keyColumn;
    for (const ColumnInfo &c : table_.columns)
        if (c.name == indexColumn_)
            keyColumn = c;
    const QVariant stored = ToStored(keyColumn, key);
    const QString k = QuoteIdentifier(indexColumn_);
    // Inside a transaction the row found is about to be changed: hold it until the end.
    const QString lock = database_.InTransaction() ? database_.Dialect().LockRowClause() : QString();
    const bool found = ReadRow(QStringLiteral("SELECT %5, * FROM %1 WHERE %2 %3 ? ORDER BY %2 %4, %5 %4 LIMIT 1")
                                   .arg(quotedTable_, k, op, order, table_.rowKey) + lock, {stored});
    // After a miss there is no current row, yet eof_ and bof_ are both false: callers must test
    // noMatch_, and Value throws.
    noMatch_ = !found;
    eof_ = bof_ = false;
}

// An unfinished edit or addition is dropped without being saved. The current row stays in row_,
// since only the buffer is new.
void TableRecordset::AddNew()
{
    CheckOpen();
    if (mode_ != Mode::Browse)
        CancelUpdate();
    buffer_ = QVector<QVariant>(table_.columns.size());
    dirty_ = QVector<bool>(table_.columns.size(), false);
    mode_ = Mode::Adding;
}

void TableRecordset::Edit()
{
    CheckOpen();
    if (!hasCurrent_)
        throw DaoError(QStringLiteral("Er is geen huidige record in tabel %1.").arg(table_.name));
    // Starts from the row as last read, so a second Edit before Update discards the values set so
    // far.
    buffer_ = row_;
    dirty_ = QVector<bool>(table_.columns.size(), false);
    mode_ = Mode::Editing;
}

// Names only the fields that were set, so an addition leaves the others to the engine's defaults
// and an edit does not overwrite them. Setting b and d gives SET "b" = ?, "d" = ? with the row key
// bound last. The mode changes only after the statement has succeeded, so after a thrown error the
// buffer is still there to save again or cancel.
void TableRecordset::Update()
{
    CheckOpen();
    if (mode_ == Mode::Browse)
        throw DaoError(QStringLiteral("Tabel %1: er is geen bewerking of toevoeging gestart.").arg(table_.name));
    QStringList names;
    QVariantList values;
    for (int i = 0; i < table_.columns.size(); ++i) {
        if (!dirty_[i])
            continue;
        names << QuoteIdentifier(table_.columns[i].name);
        values << buffer_[i];
    }
    QString statement;
    if (mode_ == Mode::Adding) {
        // An INSERT with empty lists of columns and values is not valid on either engine.
        if (names.isEmpty()) {
            statement = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable_);
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedTable_, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
    } else {
        // An edit that set nothing ends here, without touching the database.
        if (names.isEmpty()) {
            mode_ = Mode::Browse;
            return;
        }
        QStringList sets;
        for (const QString &n : names)
            sets << n + QLatin1String(" = ?");
        statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(quotedTable_, sets.join(QLatin1String(", ")), table_.rowKey);
        values << rowid_;
    }
    // Where the engine does not report the key of a new row, the statement returns it; an
    // updated row comes back whole, its address included (which may have moved).
    const QString returning = database_.Dialect().ReturningKeyClause(table_);
    statement += returning;
    QSqlQuery &query = database_.Prepared(statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        database_.Fail(QStringLiteral("De wijziging in tabel %1 kan niet worden opgeslagen").arg(table_.name), error);
    }
    // The driver's key must be read before finish() below.
    if (returning.isEmpty()) {
        if (mode_ == Mode::Adding)
            lastAddedKey_ = query.lastInsertId().toLongLong();
    }
    bool reread = false;  // the changed row came back with the statement
    if (!returning.isEmpty() && query.next()) {
        if (mode_ == Mode::Adding) {
            lastAddedKey_ = query.value(0).toLongLong();
        } else {
            rowid_ = query.value(0);
            row_.resize(table_.columns.size());
            for (int i = 0; i < table_.columns.size(); ++i)
                row_[i] = query.value(i + 1);
            hasCurrent_ = true;
            reread = true;
        }
    }
    query.finish();
    const Mode was = mode_;
    mode_ = Mode::Browse;
    // An edited row is read back so that values changed by the engine, for example by a trigger,
    // are seen. After an addition the position does not move to the new row: the old current row
    // is read again, and the new one is known only by lastAddedKey_.
    if ((was == Mode::Editing && !reread) || (was == Mode::Adding && hasCurrent_))
        Reload();
}

void TableRecordset::Reload()
{
    // A copy, because ReadRow overwrites rowid_ with what it finds.
    const QVariant id = rowid_;
    if (!ReadRow(QStringLiteral("SELECT %2, * FROM %1 WHERE %2 = ?").arg(quotedTable_, table_.rowKey), {id}))
        hasCurrent_ = false;
}

// row_ and rowid_ are left alone, so the row that was current before AddNew or Edit still is.
void TableRecordset::CancelUpdate()
{
    mode_ = Mode::Browse;
    buffer_.clear();
    dirty_.clear();
}

// There is no open query to end, only flags to set. With eof_ and bof_ both true a reading loop
// stops, and changes not yet saved can no longer be written.
void TableRecordset::Close()
{
    closed_ = true;
    hasCurrent_ = false;
    eof_ = bof_ = true;
    mode_ = Mode::Browse;
}

}  // namespace dao
