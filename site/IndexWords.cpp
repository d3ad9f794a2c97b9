/*
 * Reduces HTML to searchable words in separate stages: VisibleText removes markup and decodes
 * references, FoldText drops case and accents, and ForEachWord cuts the result into runs of
 * letters and digits. The order matters. References are decoded once the tags are gone, so a
 * decoded "<" stays text, and words are cut after folding, so a dropped combining mark does not
 * split one. QueryWords starts at the folding stage, because its input is plain text.
 */
#include "site/IndexWords.h"

#include "site/HtmlEntities.h"

#include <algorithm>

namespace {

// Tags that a browser shows inside a line of text, so "prin<b>ter</b>" still reads as one word.
bool IsInlineTag(QStringView name)
{
    static const char *const kInline[] = {"a", "b", "i", "u", "s", "em", "strong", "font", "span", "small", "big",
                                          "sub", "sup", "tt", "code", "strike", "abbr", "kbd", "var", "cite", "q"};
    // Case does not count, so "<B>" matches. An empty name matches nothing, which makes "<!doctype
    // html>" split words.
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
    // A comment that is never closed runs to the end of the text, so nothing after it is shown.
    if (text.mid(start).startsWith(QLatin1String("<!--"))) {
        const qsizetype end = text.indexOf(QLatin1String("-->"), start + 4);
        return end < 0 ? text.size() : end + 3;
    }
    // In "a < b" a space follows the sign, so it is text and the caller keeps it.
    if (!(next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?')))
        return -1;
    qsizetype nameStart = start + 1 + (next == QLatin1Char('/') ? 1 : 0);
    qsizetype nameEnd = nameStart;
    while (nameEnd < text.size() && text.at(nameEnd).isLetterOrNumber())
        ++nameEnd;
    *splits = !IsInlineTag(text.mid(nameStart, nameEnd - nameStart));
    // A quoted attribute value may hold ">".
    QChar quote;
    // Either kind of quote hides ">" until the same kind comes again: in <img alt="a>b"> the tag
    // ends at the second ">". A tag without an end takes the rest of the text with it.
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
    return text.size();
}

// Spelled-out forms of letters that have no canonical decomposition.
QStringView SpelledOut(char16_t c)
{
    // Only small letters are listed because AppendFolded lowers the character first: "Ø" arrives
    // here as "ø" and becomes "o".
    switch (c) {
    case u'ß': return u"ss";
    case u'æ': return u"ae";
    case u'œ': return u"oe";
    case u'ø': return u"o";
    case u'ł': return u"l";
    case u'đ': return u"d";
    case u'ð': return u"d";
    case u'þ': return u"th";
    case u'ı': return u"i";
    case u'ħ': return u"h";
    case u'ŧ': return u"t";
    case u'ŋ': return u"n";
    default: return {};
    }
}

void AppendFolded(QString &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.append(QChar(char16_t(codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint)));
        return;
    }
    const char32_t lower = QChar::toLower(codePoint);
    // Drops combining marks. This is also what removes accents, since a decomposed letter sends
    // its marks back through this function.
    if (QChar::category(lower) == QChar::Mark_NonSpacing || QChar::category(lower) == QChar::Mark_Enclosing
        || QChar::category(lower) == QChar::Mark_SpacingCombining)
        return;
    if (lower <= 0xFFFF) {
        const QStringView spelled = SpelledOut(char16_t(lower));
        if (!spelled.isEmpty()) {
            out.append(spelled);
            return;
        }
    }
    // Only canonical decompositions are opened; compatibility forms such as "²" stay as they are.
    // Each part passes through all the steps again, because it may need one itself: "ǿ" splits
    // into "ø" and an accent, the "ø" is spelled "o" and the accent is dropped.
    if (QChar::decompositionTag(lower) == QChar::Canonical) {
        const QString parts = QChar::decomposition(lower);
        const QList<uint> ucs4 = parts.toUcs4();
        for (uint part : ucs4)
            AppendFolded(out, part);
        return;
    }
    if (lower > 0xFFFF) {
        out.append(QChar::highSurrogate(lower));
        out.append(QChar::lowSurrogate(lower));
    } else {
        out.append(QChar(char16_t(lower)));
    }
}

bool IsWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    return QChar::isLetterOrNumber(c);
}

// Splits folded text into its words.
template <typename Sink>
void ForEachWord(QStringView folded, Sink sink)
{
    // Holds the start of the open word, or -1 between words. With "ab-c" the "-" at 2 hands over
    // the view (0, 2), and the "c" is left for the check after the loop.
    qsizetype start = -1;
    qsizetype i = 0;
    while (i < folded.size()) {
        char32_t c = folded.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1));
            width = 2;
        }
        if (IsWordCharacter(c)) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            // The sink gets a view into folded, so a caller that keeps it must keep that string
            // alive too.
            sink(folded.mid(start, i - start));
            start = -1;
        }
        i += width;
    }
    if (start >= 0)
        sink(folded.mid(start));
}

}  // namespace

QString VisibleText(QStringView html)
{
    QString text;
    // Enough for the whole stripped text: a tag leaves at most one space and other characters are
    // copied one for one.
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
        // Only the "<" itself is copied; the scan resumes right behind it, so a real tag further
        // on is still found.
        if (end < 0) {
            text.append(QLatin1Char('<'));
            i = lt + 1;
            continue;
        }
        if (splits)
            text.append(QLatin1Char(' '));
        i = end;
    }
    if (!text.contains(QLatin1Char('&')))
        return text;
    return DecodeCharacterReferences(text);
}

QString FoldText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII is lowered here without the Unicode lookups that AppendFolded makes.
        if (c.unicode() < 0x80) {
            const char16_t u = c.unicode();
            out.append(QChar(char16_t(u >= 'A' && u <= 'Z' ? u + 32 : u)));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            AppendFolded(out, QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            AppendFolded(out, c.unicode());
        }
    }
    return out;
}

void AppendIndexWords(QStringView html, QStringList &words)
{
    // The words are appended as they come; sorting and removing duplicates is left to the caller.
    const QString folded = FoldText(VisibleText(html));
    ForEachWord(folded, [&](QStringView word) { words.append(word.toString()); });
}

QStringList IndexWords(QStringView html)
{
    const QString folded = FoldText(VisibleText(html));
    // Sorting views avoids making a string for each repeated word. They point into folded, which
    // must stay unchanged until the strings are made below.
    std::vector<QStringView> views;
    // A guess of one word per five characters; a wrong guess costs only memory or a reallocation.
    views.reserve(size_t(folded.size() / 5 + 1));
    ForEachWord(folded, [&](QStringView word) { views.push_back(word); });
    std::sort(views.begin(), views.end());
    // std::unique removes only neighbours that are equal, so the sort has to come first.
    views.erase(std::unique(views.begin(), views.end()), views.end());
    QStringList words;
    words.reserve(qsizetype(views.size()));
    for (QStringView view : views)
        words.append(view.toString());
    return words;
}

QStringList QueryWords(QStringView text)
{
    const QString folded = FoldText(text);
    QStringList words;
    ForEachWord(folded, [&](QStringView word) { words.append(word.toString()); });
    return words;
}
