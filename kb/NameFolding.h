#pragma once
// Names as a Dutch user reads them: two application names are one name when they differ
// only in letter case, for every letter ("émail" and "Émail"), and lists are in the order
// of the Dutch alphabet ("Één" among the E's, "ürgent" among the U's). The engine's own
// comparison folds ASCII only and sorts by code point; the schema keeps it, so that other
// programs can still write the tables, and the program does the rest here.
#include <QCollator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace kb {

// The form in which names are compared: composed, then case-folded.
QString FoldedName(const QString &name);
// True when a and b are one name without regard to case.
bool SameName(const QString &a, const QString &b);
// The entry of names that is the same name as name, if any.
std::optional<QString> FindSameName(const QStringList &names, const QString &name);

// Compares by the rules of the Dutch locale; equal under them, by code point, so that
// the order is total and two distinct names never change places between runs.
class DutchOrder {
public:
    DutchOrder();
    int Compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return Compare(a, b) < 0; }
private:
    QCollator collator_;
};

// Sorts names in the Dutch order; equal names keep their places.
void SortDutch(QStringList &names);

// Stable sort of rows by the Dutch order of keyOf(row), each distinct key computed once.
template <typename Row, typename KeyOf>
void StableSortDutch(std::vector<Row> &rows, KeyOf keyOf);

}  // namespace kb

#include <unordered_map>
#include <vector>

namespace kb {
// The rank of each text in the Dutch order, equal texts sharing one rank.
std::vector<int> DutchRanks(const QStringList &distinctTexts);
}  // namespace kb

template <typename Row, typename KeyOf>
void kb::StableSortDutch(std::vector<Row> &rows, KeyOf keyOf)
{
    // Each distinct text is ranked once; the rows are then sorted by rank.
    std::unordered_map<QString, int> slotOf;
    QStringList distinct;
    std::vector<int> rowSlot;
    rowSlot.reserve(rows.size());
    for (const Row &row : rows) {
        const QString text = keyOf(row);
        auto found = slotOf.find(text);
        if (found == slotOf.end()) {
            found = slotOf.emplace(text, static_cast<int>(distinct.size())).first;
            distinct << text;
        }
        rowSlot.push_back(found->second);
    }
    const std::vector<int> ranks = DutchRanks(distinct);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ranks[rowSlot[a]] < ranks[rowSlot[b]]; });
    std::vector<Row> result;
    result.reserve(rows.size());
    for (std::size_t i : order)
        result.push_back(std::move(rows[i]));
    rows.swap(result);
}
