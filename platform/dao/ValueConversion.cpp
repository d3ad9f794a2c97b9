/*
 * Converts single values between database columns and callers, in both directions. DescribeColumn
 * derives a column's kind and text limit from its declared type, and the kind then picks the
 * branch in FromStored when reading and in ToStored when writing. Reading is lenient: a date or
 * yes/no it can't interpret comes back unchanged. Writing is strict: what doesn't fit the column
 * ends in Refuse, which throws a DaoError. The two yes/no parsers mirror this, since only the
 * stored form also accepts words such as "Ja". Nothing is kept between calls except the compiled
 * patterns.
 */
#include "platform/dao/ValueConversion.h"

#include "platform/clock/DateForms.h"
#include "platform/dao/DaoError.h"

#include <QRegularExpression>
#include <algorithm>

namespace dao {

ColumnInfo DescribeColumn(const QString &name, const QString &declaredType)
{
    ColumnInfo info;
    info.name = name;
    const QString t = declaredType.toUpper();
    // The first match wins, so the order matters: "DATETIME" also contains "DATE" and would lose
    // its time of day if that were tested first. A type that matches nothing, such as
    // "DECIMAL(10,2)", stays Other.
    if (t.contains(QLatin1String("DATETIME")) || t.contains(QLatin1String("TIMESTAMP")))
        info.kind = ColumnKind::DateTime;
    else if (t.contains(QLatin1String("DATE")))
        info.kind = ColumnKind::Date;
    else if (t.contains(QLatin1String("BOOL")) || t.contains(QLatin1String("YESNO")))
        info.kind = ColumnKind::YesNo;
    else if (t.contains(QLatin1String("INT")))
        info.kind = ColumnKind::Integer;
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))
             || t.contains(QLatin1String("CLOB")))
        info.kind = ColumnKind::Text;
    else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
             || t.contains(QLatin1String("DOUB")))
        info.kind = ColumnKind::Real;
    // Matches a single number in parentheses: "VARCHAR(50)" gives a maxLength of 50, while plain
    // "TEXT" leaves it at 0, no limit.
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = size.match(t);
    if (info.kind == ColumnKind::Text && m.hasMatch())
        info.maxLength = m.captured(1).toInt();
    return info;
}

QVariant FromStored(const ColumnInfo &column, const QVariant &stored)
{
    if (stored.isNull())
        return QVariant();
    switch (column.kind) {
    case ColumnKind::Date: {
        if (stored.typeId() == QMetaType::QDate)
            return stored;
        if (stored.typeId() == QMetaType::QDateTime)
            return QVariant(stored.toDateTime().date());
        // Only the first ten characters count, so "2024-03-05T14:30:00" in a date column reads as
        // 2024-03-05.
        const QDate d = QDate::fromString(stored.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : stored;
    }
    case ColumnKind::DateTime: {
        if (stored.typeId() == QMetaType::QDateTime)
            return stored;
        QDateTime dt = QDateTime::fromString(stored.toString(), Qt::ISODate);
        // A text with only a date still counts as a moment: midnight at the start of that day.
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(stored.toString(), Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        return dt.isValid() ? QVariant(dt) : stored;
    }
    case ColumnKind::YesNo: {
        // Any number other than zero is yes, so both 1 and -1 read as true.
        if (stored.typeId() != QMetaType::QString)
            return QVariant(stored.toDouble() != 0.0);
        bool ok = false;
        const bool yes = ParseStoredYesNo(stored.toString(), &ok);
        return ok ? QVariant(yes) : stored;
    }
    case ColumnKind::Integer:
        return QVariant(stored.toLongLong());
    case ColumnKind::Text:
        return QVariant(stored.toString());
    default:
        return stored;
    }
}

bool ParseYesNo(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // The groups hold the digits before and after the point. "-1" is True, "0.00" is False, and
    // "0.5" is True because of its second group; without a decimal part that group is empty and
    // counts as zero.
    static const QRegularExpression ordinaryNumber(QStringLiteral("^[+-]?([0-9]+)(\\.([0-9]+))?$"));
    const QRegularExpressionMatch number = ordinaryNumber.match(t);
    if (number.hasMatch()) {
        // Zero in any length of digits; no conversion, so no digit count can overflow.
        const auto nonZero = [](const QString &digits) {
            return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != QLatin1Char('0'); });
        };
        return nonZero(number.captured(1)) || nonZero(number.captured(3));
    }
    *ok = false;
    return false;
}

bool ParseStoredYesNo(const QString &text, bool *ok)
{
    const bool yes = ParseYesNo(text, ok);
    if (*ok)
        return yes;
    // Reached only when the typed forms failed, so ok is set again here. ToStored doesn't use
    // these words: "Ja" can be read from a column but not written to one.
    const QString t = text.trimmed();
    *ok = true;
    for (const char *word : {"Yes", "Ja"})
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *word : {"No", "Nee"})
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    *ok = false;
    return false;
}

namespace {

[[noreturn]] void Refuse(const ColumnInfo &column, const QString &what)
{
    // Both arguments are filled in by one call, so a "%2" inside the column name stays literal
    // text.
    throw DaoError(QStringLiteral("Het veld %1: %2").arg(column.name, what));
}

}  // namespace

QVariant ToStored(const ColumnInfo &column, const QVariant &value)
{
    // Null is accepted for every kind of column; whether a column may be empty isn't checked here.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    switch (column.kind) {
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        // Stays invalid for a value that is neither date nor text, such as a number, which is then
        // refused like an unreadable text.
        QDateTime dt;
        if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (isText)
            dt = DateForms::ParseDateTime(value.toString());
        if (!dt.isValid())
            Refuse(column, QStringLiteral("\"%1\" is geen datum.").arg(value.toString()));
        if (column.kind == ColumnKind::Date)
            return dt.date().toString(Qt::ISODate);
        // This form has no milliseconds, so they are dropped on writing.
        return dt.toString(Qt::ISODate);
    }
    case ColumnKind::YesNo: {
        // Bound as a yes/no: the file stores 1 or 0, a server its boolean.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        bool ok = false;
        const bool yes = ParseYesNo(value.toString(), &ok);
        if (!ok)
            Refuse(column, QStringLiteral("\"%1\" is geen ja/nee-waarde (True of False).").arg(value.toString()));
        return yes;
    }
    case ColumnKind::Integer: {
        bool ok = false;
        // Spaces around a typed number are ignored. "12.5", or digits beyond 64 bits, clear ok and
        // are refused instead of being stored as 0.
        const qlonglong n = isText ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            Refuse(column, QStringLiteral("\"%1\" is geen geheel getal.").arg(value.toString()));
        return n;
    }
    case ColumnKind::Text: {
        const QString text = value.toString();
        // Too long a text is refused, never cut. The length is in UTF-16 units, so a character
        // outside the basic plane, such as an emoji, counts as two.
        if (column.maxLength > 0 && text.size() > column.maxLength)
            Refuse(column, QStringLiteral("de tekst is %1 tekens lang; het veld bevat er ten hoogste %2.")
                               .arg(text.size())
                               .arg(column.maxLength));
        return text;
    }
    default:
        return value;
    }
}

}  // namespace dao
