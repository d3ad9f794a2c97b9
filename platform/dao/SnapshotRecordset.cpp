/*
 * Runs one statement and walks its rows forward; going back to the start means running it again,
 * so a second pass may see other rows. The constructor runs the statement, records the columns and
 * steps onto the first row, so values can be read at once. On PostgreSQL a statement without
 * parameters goes through a named cursor in batches, and Step hides the change from one batch to
 * the next. Other statements give one plain query result. The cursor lives on the database's
 * connection, so the recordset must be closed or destroyed before the Database object goes.
 */
#include "platform/dao/SnapshotRecordset.h"

#include "platform/dao/DaoError.h"
#include "platform/dao/Database.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace dao {
namespace {

// A batch shorter than this marks the end. 1200 rows arrive as 500, 500 and 200; exactly 1000 rows
// need a third, empty fetch.
constexpr int kCursorBatch = 500;

// Two recordsets may have cursors open on one connection, so names must differ. Only uniqueness
// matters, hence the relaxed increment.
QString NextCursorName()
{
    static QAtomicInt counter;
    return QStringLiteral("helpqen_rows_%1").arg(counter.fetchAndAddRelaxed(1));
}

}  // namespace

SnapshotRecordset::SnapshotRecordset(Database &database, const QString &statement, const QVariantList &parameters)
    : database_(database), statement_(statement), parameters_(parameters), query_(database.Connection())
{
    Run();
    // Filled here once; MoveFirst relies on the same statement giving the same columns again.
    const QSqlRecord record = query_.record();
    for (int i = 0; i < record.count(); ++i)
        columns_ << database_.ColumnForResult(record.field(i).tableName(), record.fieldName(i));
    onRow_ = Step();
    empty_ = !onRow_;
}

SnapshotRecordset::~SnapshotRecordset() { Close(); }

void SnapshotRecordset::Fail(const QSqlQuery &query) const
{
    if (database_.EngineKind() == Engine::Postgres)
        database_.Fail(QStringLiteral("De opdracht kan niet worden uitgevoerd"), query.lastError());
    throw DaoError(QStringLiteral("De opdracht kan niet worden uitgevoerd: %1\n%2")
                       .arg(query.lastError().databaseText(), statement_),
                   database_.Dialect().IsContention(query.lastError().nativeErrorCode()));
}

void SnapshotRecordset::Run()
{
    // A read outside a transaction may go to a new connection when the old one was lost.
    if (database_.InTransaction())
        RunOnce();
    else
        database_.Retrying([this] { RunOnce(); });
}

// Must be able to start over from any state, since Retrying may call it again: the held row and an
// earlier cursor go first.
void SnapshotRecordset::RunOnce()
{
    holding_ = false;
    CloseCursor();
    const bool server = database_.EngineKind() == Engine::Postgres;
    if (server && parameters_.isEmpty()) {
        // The cursor outlives the transaction it is made in; the server keeps its rows.
        cursor_ = NextCursorName();
        QSqlQuery declare(database_.Connection());
        if (!declare.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2").arg(cursor_, statement_))) {
            // Nothing was declared, so CloseCursor must not try to close it.
            cursor_.clear();
            Fail(declare);
        }
        cursorDone_ = false;
        query_ = QSqlQuery(database_.Connection());
        if (!query_.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kCursorBatch).arg(cursor_)))
            Fail(query_);
        cursorDone_ = query_.size() < kCursorBatch;
        return;
    }
    // The server's driver keeps a result that is not forward-only whole, so that other
    // statements may run while it is read; these results are small (a bound lookup).
    query_ = QSqlQuery(database_.Connection());
    query_.setForwardOnly(!server);
    if (!query_.prepare(statement_))
        Fail(query_);
    for (const QVariant &p : parameters_)
        query_.addBindValue(p);
    if (!query_.exec())
        Fail(query_);
}

bool SnapshotRecordset::Step()
{
    if (query_.next())
        return true;
    // next() returns false both at the end and on an error; without this test a broken read would
    // look like a complete one.
    if (query_.lastError().isValid())
        throw DaoError(QStringLiteral("Het lezen is mislukt: %1").arg(query_.lastError().databaseText()));
    if (cursor_.isEmpty() || cursorDone_)
        return false;
    // Not run through Retrying: a cursor belongs to its session, and a new connection would not
    // know it.
    if (!query_.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kCursorBatch).arg(cursor_)))
        Fail(query_);
    cursorDone_ = query_.size() < kCursorBatch;
    return query_.next();
}

void SnapshotRecordset::CloseCursor()
{
    if (cursor_.isEmpty())
        return;
    query_.finish();
    QSqlQuery close(database_.Connection());
    close.exec(QStringLiteral("CLOSE %1").arg(cursor_));  // gone already when its transaction was undone
    cursor_.clear();
}

void SnapshotRecordset::MoveFirst()
{
    if (closed_)
        throw DaoError(QStringLiteral("De verzameling is gesloten."));
    Run();
    onRow_ = Step();
    empty_ = !onRow_;
}

void SnapshotRecordset::MoveNext()
{
    if (!onRow_)
        throw DaoError(QStringLiteral("Er is geen huidige record."));
    // MoveLast has already run the query past its last row, so the next move can only be the end.
    if (holding_) {
        holding_ = false;
        onRow_ = false;
        return;
    }
    onRow_ = Step();
}

void SnapshotRecordset::MoveLast()
{
    // The end was passed earlier, so the rows must be read again from the start to find the last
    // one.
    if (!onRow_ && !empty_)
        MoveFirst();
    if (empty_)
        throw DaoError(QStringLiteral("Er is geen huidige record."));
    if (holding_)
        return;
    // One buffer, overwritten for each row: the query cannot step back, so the last row must be
    // copied before Step finds the end.
    QVector<QVariant> row(columns_.size());
    do {
        for (int i = 0; i < columns_.size(); ++i)
            row[i] = query_.value(i);
    } while (Step());
    heldRow_ = row;
    holding_ = true;
    onRow_ = true;
}

QString SnapshotRecordset::FieldName(int position) const { return columns_.value(position).name; }

QVariant SnapshotRecordset::Value(int position) const
{
    if (!onRow_)
        throw DaoError(QStringLiteral("Er is geen huidige record."));
    if (position < 0 || position >= columns_.size())
        throw DaoError(QStringLiteral("Er is geen veld op positie %1.").arg(position));
    const QVariant stored = holding_ ? heldRow_.at(position) : query_.value(position);
    return FromStored(columns_.at(position), stored);
}

void SnapshotRecordset::Close()
{
    // The destructor calls this too, so a second call must do nothing.
    if (closed_)
        return;
    closed_ = true;
    onRow_ = false;
    CloseCursor();
    query_.finish();
    query_.clear();
}

}  // namespace dao
