#pragma once
// The help desk's own texts on a modern page: as typed, markup included, as on the classic
// pages. A text without block markup of its own was typed as lines, and a browser would run
// them together: its line breaks become <br>.
#include <QString>

// True when text holds a tag that lays out lines itself (a paragraph, a list, a table, a
// break, ...); its line breaks are then the author's business.
bool HasBlockMarkup(const QString &text);

// text with every line break ("\r\n", "\r" or "\n") ended by <br>, unless HasBlockMarkup.
QString WithLineBreaks(const QString &text);
