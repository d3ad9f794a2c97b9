#pragma once
// The system's date and time forms: "Short Date", long time and the general date form.
// The system locale decides them; a C or POSIX locale falls back to Dutch, the language
// of the program and its users.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace DateForms {

// The locale whose forms are used. Tests pin it with SetLocaleForTesting.
QLocale Locale();
void SetLocaleForTesting(const QLocale &locale);

// "Short Date": the date in the locale's short form, with a four-digit year.
QString ShortDate(const QDate &date);
// Long time, e.g. "14:05:09": hours, minutes and seconds, no time zone.
QString LongTime(const QTime &time);
// General date: short date, a space, long time; at exactly midnight only the date.
QString GeneralDate(const QDateTime &dateTime);

// Reads a date and time: the general form, the short form (midnight) or ISO.
QDateTime ParseDateTime(const QString &text);

}  // namespace DateForms
