#pragma once
// The overview's entries for its list view. Every entry is one line in one font, so the
// view takes one size for all of them (uniform item sizes) instead of measuring each
// before the first paint: the size of the widest entry, found once, so the horizontal
// scroll range still reaches the end of the longest line and no entry is cut off.
#include <QAbstractListModel>
#include <QSize>
#include <QStringList>

class QFontMetrics;

class OverviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetEntries(QStringList entries);
    const QStringList &Entries() const { return entries_; }
    // The size every entry is drawn in; until set, the view measures as it would.
    void SetEntrySize(const QSize &size);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList entries_;
    QSize entrySize_;
};

// The row of the widest of entries in metrics' font, or -1 when there are none. Only the
// entries that can be the widest are measured: an estimate from the advances of single
// characters rules out the rest, with room for what kerning changes.
int WidestEntry(const QStringList &entries, const QFontMetrics &metrics);
