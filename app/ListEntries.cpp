#include "app/ListEntries.h"

#include <QFontMetrics>
#include <QListWidget>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {
// Entries measured for the widest: the longest by their number of characters.
constexpr size_t kMeasured = 64;
}  // namespace

void FillList(QListWidget *list, const QStringList &entries)
{
    list->setUniformItemSizes(true);
    list->clear();
    if (entries.isEmpty())
        return;
    list->addItems(entries);
    // Measuring is what costs: only the longest entries are measured, the widest is among them.
    std::vector<int> rows(size_t(entries.size()));
    std::iota(rows.begin(), rows.end(), 0);
    const auto candidates = std::min<size_t>(kMeasured, rows.size());
    std::nth_element(rows.begin(), rows.begin() + qsizetype(candidates) - 1, rows.end(),
                     [&](int a, int b) { return entries.at(a).size() > entries.at(b).size(); });
    const QFontMetrics metrics(list->font());
    int widestRow = 0;
    int widest = -1;
    for (size_t i = 0; i < candidates; ++i) {
        const int width = metrics.horizontalAdvance(entries.at(rows[i]));
        if (width > widest) {
            widest = width;
            widestRow = rows[i];
        }
    }
    // With uniform sizes the list measures its last entry once and gives every entry that size.
    list->item(entries.size() - 1)->setSizeHint(list->sizeHintForIndex(list->model()->index(widestRow, 0)));
}
