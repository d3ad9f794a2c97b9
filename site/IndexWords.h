#pragma once
// Typed HTML as the site's search sees it, the same way in the index and in the page's own
// script: what is inside tags and comments is not text, character references are their
// characters, letter case and accents do not count. A word is a run of letters and digits;
// inline markup (<b>, <i>, <a> ...) does not split a word, other tags do.
#include <QString>
#include <QStringList>
#include <QStringView>

// The text a browser shows for html: tags and comments left out (a tag that splits words
// becomes a space), character references decoded.
QString VisibleText(QStringView html);

// text folded: lower case, accents and other combining marks dropped, a few letters
// without a decomposition spelled out (ß -> ss, ø -> o, ł -> l, æ -> ae ...).
QString FoldText(QStringView text);

// The folded words of html, each once, sorted.
QStringList IndexWords(QStringView html);

// The folded words of a plain text (a query), in their order, duplicates kept.
QStringList QueryWords(QStringView text);

// Appends the folded words of html to words (unsorted, duplicates kept).
void AppendIndexWords(QStringView html, QStringList &words);
