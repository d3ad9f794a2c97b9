#pragma once
// The words that search matches: a problem's stored texts and a user's query, folded the
// same way so that a word typed finds the word as a reader of the page sees it.
//
// A stored text is read as the page shows it:
//  - markup is not text: "<" followed by a letter, "/", "!" or "?" opens a tag that ends at
//    the next ">" outside a quoted attribute value; "<!--" opens a comment that ends at
//    "-->". A "<" without its end is text. Tags of inline markup (a, b, big, code, em, font,
//    i, s, small, span, strike, strong, sub, sup, tt, u) join the letters on either side, as
//    the page shows them; every other tag and every comment separates words.
//  - character references stand for their character: the HTML 4 names (case-sensitive,
//    with their ";"), decimal "&#233;" and hexadecimal "&#xE9;" (the ";" may be missing);
//    numbers 128-159 are read as Windows-1252, as browsers do; a number that is no
//    character is a separator. Anything else with "&" is text.
// A query is plain text: nothing in it is markup, a reference or query syntax.
//
// Both are then folded alike: compatibility decomposition (NFKD), combining marks dropped,
// Unicode case folding, then the letters that have no decomposition written out: ß ss,
// æ ae, œ oe, ø o, ł l, đ d, ð d, þ th, ı i. Words are the longest runs of letters and
// digits; every other character separates words.
#include <QString>
#include <QStringList>

namespace kb::SearchText {

// Raise when the rules above change: an index folded under other rules is rebuilt.
inline constexpr int kFoldingVersion = 1;

// The folded words of a stored text, in order.
QStringList StoredWords(const QString &stored);
// The same words joined by single spaces: what the index holds for the text.
QString FoldStored(const QString &stored);

// The folded words of what the user typed, in order; empty when it has no word.
QStringList QueryWords(const QString &query);

// Folds plain text, leaving its separators in place (exposed for the tests and the site).
QString FoldPlain(const QString &text);

}  // namespace kb::SearchText
