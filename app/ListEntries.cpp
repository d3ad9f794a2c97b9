#include "app/ListEntries.h"

#include <QFontMetrics>
#include <QListWidget>

void FillList(QListWidget *list, const QStringList &entries)
{
    list->setUniformItemSizes(true);
    list->clear();
    if (entries.isEmpty())
        return;
    list->addItems(entries);
    const QFontMetrics metrics(list->font());
    int widestRow = 0;
    int widest = -1;
    for (int row = 0; row < entries.size(); ++row) {
        const int width = metrics.horizontalAdvance(entries.at(row));
        if (width > widest) {
            widest = width;
            widestRow = row;
        }
    }
    // With uniform sizes the list measures its last entry once and gives every entry that size.
    list->item(entries.size() - 1)->setSizeHint(list->sizeHintForIndex(list->model()->index(widestRow, 0)));
}
