/*
 * Strips markup in one pass from left to right: text between tags is copied, and MarkupEnd tells
 * where each tag or comment stops and whether it separates words. Character references are decoded
 * only at the end, so a "<" typed as a reference stays text and is not taken for a tag.
 */
#include "site/VisibleText.h"

#include "site/HtmlEntities.h"

#include <algorithm>

namespace {

// Tags that a browser shows inside a line of text, so "prin<b>ter</b>" still reads as one word.
bool IsInlineTag(QStringView name)
{
    static const char *const kInline[] = {"a", "b", "i", "u", "s", "em", "strong", "font", "span", "small", "big",
                                          "sub", "sup", "tt", "code", "strike", "abbr", "kbd", "var", "cite", "q"};
    for (const char *tag : kInline)
        if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The end of the tag or comment that starts at text[start] == '<', or -1 when text[start]
// does not start one (a lone "<" is text).
qsizetype MarkupEnd(QStringView text, qsizetype start, bool *splits)
{
    *splits = true;
    if (start + 1 >= text.size())
        return -1;
    const QChar next = text.at(start + 1);
    if (text.mid(start).startsWith(QLatin1String("<!--"))) {
        // An unclosed comment runs to the end of the text. splits is still true here, so "a<!-- x
        // -->b" gives "a b".
        const qsizetype end = text.indexOf(QLatin1String("-->"), start + 4);
        return end < 0 ? text.size() : end + 3;
    }
    // In "3 < 4" or "<3" the next character starts no tag, so the "<" stays visible.
    if (!(next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?')))
        return -1;
    // Skipping the slash lets "</b>" be looked up under the same name as "<b>". After "!" or "?"
    // the name is empty, which counts as not inline.
    qsizetype nameStart = start + 1 + (next == QLatin1Char('/') ? 1 : 0);
    qsizetype nameEnd = nameStart;
    while (nameEnd < text.size() && text.at(nameEnd).isLetterOrNumber())
        ++nameEnd;
    *splits = !IsInlineTag(text.mid(nameStart, nameEnd - nameStart));
    // A quoted attribute value may hold ">".
    QChar quote;
    for (qsizetype i = nameEnd; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    // A tag or quote that is never closed takes the rest of the text with it.
    return text.size();
}

}  // namespace

QString VisibleText(QStringView html)
{
    QString text;
    text.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            text.append(html.mid(i));
            break;
        }
        text.append(html.mid(i, lt - i));
        bool splits = true;
        const qsizetype end = MarkupEnd(html, lt, &splits);
        if (end < 0) {
            text.append(QLatin1Char('<'));
            i = lt + 1;
            continue;
        }
        // "een<br>twee" becomes "een twee". Each such tag adds its own space; runs of spaces are
        // not merged.
        if (splits)
            text.append(QLatin1Char(' '));
        i = end;
    }
    if (!text.contains(QLatin1Char('&')))
        return text;
    return DecodeCharacterReferences(text);
}
