#pragma once
// Dates in the short date form for the pages. The pages of a run carry few distinct dates,
// so the last one formatted is kept.
#include <QDate>
#include <QString>

class ShortDateText {
public:
    QString Text(const QDate &date);

private:
    QDate date_;
    QString text_;
};
