/*
 * Gives access to one column by passing each call on to its recordset. A Field stores no value, so
 * it follows the current row and must not outlive the recordset.
 */
#include "platform/dao/Field.h"

#include "platform/clock/DateForms.h"
#include "platform/dao/Recordset.h"

namespace dao {

Field::Field(Recordset *recordset, int position) : recordset_(recordset), position_(position) {}

QString Field::Name() const { return recordset_->FieldName(position_); }
QVariant Field::Value() const { return recordset_->Value(position_); }
bool Field::IsNull() const { return Value().isNull(); }
QString Field::Text() const { return ValueText(Value()); }
void Field::SetValue(const QVariant &value) { recordset_->SetValue(position_, value); }

// Null is tested first, as a typed Null would otherwise become "False" or a formatted date.
// Booleans need their own case because Qt would write "true".
QString ValueText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DateForms::ShortDate(value.toDate());
    case QMetaType::QDateTime:
        return DateForms::GeneralDate(value.toDateTime());
    default:
        return value.toString();
    }
}

}  // namespace dao
