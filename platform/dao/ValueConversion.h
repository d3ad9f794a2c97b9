#pragma once
// How values travel between the program and the stored columns: the kind of a column
// comes from its declared type; on the file dates are stored as ISO text, yes/no as 0/1.
#include <QString>
#include <QVariant>

namespace dao {

enum class ColumnKind { Integer, Text, YesNo, Date, DateTime, Real, Other };

struct ColumnInfo {
    QString name;
    ColumnKind kind = ColumnKind::Other;
    int maxLength = 0;  // 0: no limit
};

ColumnInfo DescribeColumn(const QString &name, const QString &declaredType);

// Stored value to the value callers see: Null stays Null, dates become QDate/QDateTime,
// yes/no becomes bool. A stored value that is not of its column's kind (a text that is no
// date, or no yes/no form) comes back as it is stored, for the caller to refuse.
QVariant FromStored(const ColumnInfo &column, const QVariant &stored);

// A value written by a caller to what is stored. Throws DaoError naming the column when
// the value does not convert (a text that is not a date, "maybe" for a yes/no, a text
// longer than the column holds).
QVariant ToStored(const ColumnInfo &column, const QVariant &value);

// A yes/no as typed: "True"/"False" in any letter case, or a number in the ordinary form,
// an optional sign, digits and an optional decimal part (0 is False). Spaces around are
// ignored; "nan", "inf", "1e3" or "0x1" are no yes/no.
bool ParseYesNo(const QString &text, bool *ok);
// A yes/no as another program may have stored it as text: the typed forms, and also
// "Yes"/"No" and "Ja"/"Nee" in any letter case.
bool ParseStoredYesNo(const QString &text, bool *ok);

}  // namespace dao
