#pragma once
// Dates in the short date form for the pages. The pages of a run carry far fewer distinct
// dates than rows, so each is formatted once.
#include <QDate>
#include <QHash>
#include <QString>

class ShortDateText {
public:
    QString Text(const QDate &date);

private:
    QHash<QDate, QString> texts_;
};
