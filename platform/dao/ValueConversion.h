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
// yes/no becomes bool.
QVariant FromStored(const ColumnInfo &column, const QVariant &stored);

// A value written by a caller to what is stored. Throws DaoError naming the column when
// the value does not convert (a text that is not a date, "maybe" for a yes/no, a text
// longer than the column holds).
QVariant ToStored(const ColumnInfo &column, const QVariant &value);

// A yes/no from text: "True"/"False" in any letter case, or a number (0 is False).
bool ParseYesNo(const QString &text, bool *ok);

}  // namespace dao
