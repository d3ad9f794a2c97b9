#include "site/CreditFooter.h"

#include "platform/clock/DateForms.h"

const QString kMakerAddress = QStringLiteral("http://www.zorvat.nl/");

void WriteCreditFooter(PageWriter &file, const QString &generalDate)
{
    file.WriteItem(u"<center><table width=100%><tr><td width=2%></td><td><hr>");
    file.WriteItem(QStringLiteral("Automatisch gegenereerd door <A HREF=\"") + kMakerAddress
                   + QStringLiteral("\">ZORVAT Vuvevevoro</A><BR>"));
    file.WriteItem(generalDate + QStringLiteral(" </td></tr></table></center></body></html>"));
}

QString CreditClock::Now()
{
    // The local time costs a look at the time zone; the clock in seconds does not.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != second_) {
        second_ = second;
        text_ = DateForms::GeneralDate(QDateTime::fromSecsSinceEpoch(second));
    }
    return text_;
}
