#pragma once
// The three items that end every generated page.
#include "site/PageWriter.h"

#include <QDateTime>
#include <QString>

// The maker's home page, named in the credit line.
extern const QString kMakerAddress;

// generalDate: the current date and time in the general date form.
void WriteCreditFooter(PageWriter &file, const QString &generalDate);

// The current date and time in the general date form. Formatting happens once a second at
// most: a run writes thousands of pages within the same second.
class CreditClock {
public:
    QString Now();

private:
    qint64 second_ = -1;
    QString text_;
};
