#include "site/ShortDateText.h"

#include "platform/clock/DateForms.h"

QString ShortDateText::Text(const QDate &date)
{
    if (date != date_ || text_.isNull()) {
        date_ = date;
        text_ = DateForms::ShortDate(date);
    }
    return text_;
}
