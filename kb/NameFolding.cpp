/*
 * Folded text decides whether two names are the same, and a Dutch collator decides which comes
 * first. Sameness ignores case but the order does not, so "Mail" and "mail" match yet keep a fixed
 * order. SortDutch and DutchRanks each set up a collator, and their settings must agree or the two
 * would order names differently.
 */
#include "kb/NameFolding.h"

#include <QLocale>

namespace kb {

QString FoldedName(const QString &name)
{
    // Without composing, an é stored as e plus a combining accent would not match the single
    // character é.
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

bool SameName(const QString &a, const QString &b)
{
    return FoldedName(a) == FoldedName(b);
}

std::optional<QString> FindSameName(const QStringList &names, const QString &name)
{
    const QString folded = FoldedName(name);
    for (const QString &candidate : names)
        if (FoldedName(candidate) == folded)
            return candidate;
    return std::nullopt;
}

DutchOrder::DutchOrder() : collator_(QLocale(QLocale::Dutch, QLocale::Netherlands))
{
    collator_.setCaseSensitivity(Qt::CaseSensitive);
    // Digits compare as characters, so "10" comes before "2".
    collator_.setNumericMode(false);
}

int DutchOrder::Compare(const QString &a, const QString &b) const
{
    const int byLocale = collator_.compare(a, b);
    if (byLocale != 0)
        return byLocale;
    return a.compare(b);
}

std::vector<int> DutchRanks(const QStringList &distinctTexts)
{
    // Sort keys make the many comparisons of a large list cheap.
    const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Dutch, QLocale::Netherlands));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinctTexts.size());
    for (const QString &text : distinctTexts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(distinctTexts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byLocale = keys[a].compare(keys[b]);
        return byLocale != 0 ? byLocale < 0 : distinctTexts[a].compare(distinctTexts[b]) < 0;
    });
    // Inverts the order: for c, a, b it is 1, 2, 0 and the ranks become 2, 0, 1. A text given
    // twice would get two ranks.
    std::vector<int> ranks(distinctTexts.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        ranks[order[position]] = static_cast<int>(position);
    return ranks;
}

void SortDutch(QStringList &names)
{
    const DutchOrder order;
    std::stable_sort(names.begin(), names.end(), order);
}

}  // namespace kb
