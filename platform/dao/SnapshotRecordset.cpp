#include "platform/dao/SnapshotRecordset.h"

#include "platform/dao/DaoError.h"
#include "platform/dao/Database.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace dao {

SnapshotRecordset::SnapshotRecordset(Database &database, const QString &statement, const QVariantList &parameters)
    : database_(database), statement_(statement), parameters_(parameters), query_(database.Connection())
{
    Run();
    const QSqlRecord record = query_.record();
    for (int i = 0; i < record.count(); ++i)
        columns_ << database_.ColumnForResult(record.field(i).tableName(), record.fieldName(i));
    onRow_ = query_.next();
    empty_ = !onRow_;
}

SnapshotRecordset::~SnapshotRecordset() { Close(); }

void SnapshotRecordset::Run()
{
    query_.setForwardOnly(true);
    if (!query_.prepare(statement_))
        throw DaoError(QStringLiteral("De opdracht kan niet worden uitgevoerd: %1\n%2")
                           .arg(query_.lastError().databaseText(), statement_));
    for (const QVariant &p : parameters_)
        query_.addBindValue(p);
    if (!query_.exec())
        throw DaoError(QStringLiteral("De opdracht kan niet worden uitgevoerd: %1\n%2")
                           .arg(query_.lastError().databaseText(), statement_));
    holding_ = false;
}

void SnapshotRecordset::MoveFirst()
{
    if (closed_)
        throw DaoError(QStringLiteral("De verzameling is gesloten."));
    Run();
    onRow_ = query_.next();
    empty_ = !onRow_;
}

void SnapshotRecordset::MoveNext()
{
    if (!onRow_)
        throw DaoError(QStringLiteral("Er is geen huidige record."));
    if (holding_) {
        holding_ = false;
        onRow_ = false;
        return;
    }
    onRow_ = query_.next();
    if (!onRow_ && query_.lastError().isValid())
        throw DaoError(QStringLiteral("Het lezen is mislukt: %1").arg(query_.lastError().databaseText()));
}

void SnapshotRecordset::MoveLast()
{
    if (!onRow_ && !empty_)
        MoveFirst();
    if (empty_)
        throw DaoError(QStringLiteral("Er is geen huidige record."));
    if (holding_)
        return;
    QVector<QVariant> row(columns_.size());
    do {
        for (int i = 0; i < columns_.size(); ++i)
            row[i] = query_.value(i);
    } while (query_.next());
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
    if (closed_)
        return;
    closed_ = true;
    onRow_ = false;
    query_.finish();
    query_.clear();
}

}  // namespace dao
