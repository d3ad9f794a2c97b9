#pragma once
// Filling a list box with many entries at once.
#include <QStringList>

class QListWidget;

// Replaces the entries of list. Only the longest entries are measured, and every entry gets
// the size of the widest of them: a list of thousands fills at once, and the horizontal
// scroll range still reaches the end of the longest entry.
void FillList(QListWidget *list, const QStringList &entries);
