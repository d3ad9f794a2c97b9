/*
 * Supplies column lookup by name and the default answers of a read-only recordset. The editing and
 * seeking methods throw until a subclass overrides them.
 */
#include "platform/dao/Recordset.h"

#include "platform/dao/DaoError.h"

namespace dao {

// A linear search: when a join yields two columns of one name, the first is found.
int Recordset::FieldPosition(const QString &name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DaoError(QStringLiteral("Het veld '%1' bestaat niet in deze verzameling.").arg(name));
}

Field Recordset::Fields(int position)
{
    if (position < 0 || position >= FieldCount())
        throw DaoError(QStringLiteral("Er is geen veld op positie %1.").arg(position));
    return Field(this, position);
}

Field Recordset::Fields(const QString &name) { return Field(this, FieldPosition(name)); }

void Recordset::NotUpdatable() const
{
    throw DaoError(QStringLiteral("Deze verzameling kan niet worden bijgewerkt."));
}

void Recordset::SetValue(int, const QVariant &) { NotUpdatable(); }
void Recordset::SetIndex(const QString &) { NotUpdatable(); }
void Recordset::Seek(const QString &, const QVariant &) { NotUpdatable(); }
void Recordset::AddNew() { NotUpdatable(); }
void Recordset::Edit() { NotUpdatable(); }
void Recordset::Update() { NotUpdatable(); }
// Does not throw, unlike its neighbours: with no edit possible there is nothing to cancel.
void Recordset::CancelUpdate() {}

}  // namespace dao
