/*
 * Looks a date up in texts_ first and formats it only on a miss.
 */
#include "site/ShortDateText.h"

#include "platform/clock/DateForms.h"

QString ShortDateText::Text(const QDate &date)
{
    auto found = texts_.find(date);
    if (found == texts_.end())
        found = texts_.insert(date, DateForms::ShortDate(date));
    return found.value();
}
