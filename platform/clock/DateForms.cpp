/*
 * Turns dates and times into text and back through one locale and one pair of format strings. The
 * locale is looked up afresh on each call, so a pinned one takes effect at once in both
 * directions. Writers and parser share ShortDateFormat and LongTimeFormat, so a change to either
 * alters what is shown and what is read alike.
 */
#include "platform/clock/DateForms.h"

#include <optional>

namespace DateForms {
namespace {

std::optional<QLocale> &PinnedLocale()
{
    static std::optional<QLocale> pinned;
    return pinned;
}

// Qt's short forms may carry a two-digit year; a date must survive being shown and read back.
QString FourDigitYear(QString format)
{
    // Without this check "yy" would match twice inside "yyyy" and leave eight letters; "d-M-yy"
    // becomes "d-M-yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Users type "1-2-2026" as readily as "01-02-2026".
QString LooseDayMonth(QString format)
{
    format.replace(QLatin1String("dd"), QLatin1String("d"));
    format.replace(QLatin1String("MM"), QLatin1String("M"));
    return format;
}

QString ShortDateFormat()
{
    return FourDigitYear(Locale().dateFormat(QLocale::ShortFormat));
}

QString LongTimeFormat()
{
    QString format = Locale().timeFormat(QLocale::LongFormat);
    // The zone name is not part of the time the program writes.
    format.remove(QLatin1Char('t'));
    // Taking the "t" out of "HH:mm:ss t" leaves a trailing space, which would otherwise end up in
    // the written text and in the form used for parsing.
    return format.trimmed();
}

}  // namespace

QLocale Locale()
{
    if (PinnedLocale())
        return *PinnedLocale();
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Dutch, QLocale::Netherlands);
    return system;
}

void SetLocaleForTesting(const QLocale &locale)
{
    PinnedLocale() = locale;
}

QString ShortDate(const QDate &date)
{
    return Locale().toString(date, ShortDateFormat());
}

QString LongTime(const QTime &time)
{
    return Locale().toString(time, LongTimeFormat());
}

QString GeneralDate(const QDateTime &dateTime)
{
    const QTime time = dateTime.time();
    // Milliseconds are not looked at, so 00:00:00.500 also gives only the date.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return ShortDate(dateTime.date());
    return ShortDate(dateTime.date()) + QLatin1Char(' ') + LongTime(time);
}

QDateTime ParseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QLocale locale = Locale();
    // The first form that fits wins; text that fits none comes back as an invalid QDateTime, as
    // empty text does.
    QDateTime dt = locale.toDateTime(t, ShortDateFormat() + QLatin1Char(' ') + LongTimeFormat());
    if (!dt.isValid())
        dt = locale.toDateTime(t, LooseDayMonth(ShortDateFormat()) + QLatin1Char(' ') + LongTimeFormat());
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        QDate d = locale.toDate(t, ShortDateFormat());
        if (!d.isValid())
            d = locale.toDate(t, LooseDayMonth(ShortDateFormat()));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

}  // namespace DateForms
