/*
 * Turns stored HTML text and typed queries into the same folded words, lower case and without
 * accents, so that they can be compared. Stored text first goes through PageText, which drops
 * markup and decodes references, and then through FoldedWords; a query goes to FoldedWords
 * directly, as nothing in it is markup. Joined and Split depend on FoldedWords ending each word
 * with one space. FoldPlain folds character by character and keeps punctuation and spacing. When
 * the words come out differently after a change here, kFoldingVersion has to change too, since the
 * SQLite index is rebuilt on that number.
 */
#include "kb/SearchText.h"

#include <QHash>
#include <QStringView>
#include <iterator>
#include <string>

namespace kb::SearchText {
namespace {

// The name stands without "&" and ";", and its case counts: "Auml" and "auml" are two characters.
struct NamedReference {
    const char *name;
    char32_t character;
};

// The character references of HTML 4.
const NamedReference kNamedReferences[] = {
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
    {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169}, {"ordf", 170}, {"laquo", 171},
    {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175}, {"deg", 176}, {"plusmn", 177},
    {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183},
    {"cedil", 184}, {"sup1", 185}, {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189},
    {"frac34", 190}, {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},
    {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199},
    {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204},
    {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210},
    {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225},
    {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239}, {"eth", 240},
    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245},
    {"ouml", 246}, {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251}, {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402},
    {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
    {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217},
    {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
    {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},
    {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260},
    {"euro", 8364}, {"image", 8465}, {"weierp", 8472}, {"real", 8476}, {"trade", 8482},
    {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595},
    {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658},
    {"dArr", 8659}, {"hArr", 8660}, {"forall", 8704}, {"part", 8706}, {"exist", 8707},
    {"empty", 8709}, {"nabla", 8711}, {"isin", 8712}, {"notin", 8713}, {"ni", 8715},
    {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727}, {"radic", 8730},
    {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745},
    {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969},
    {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
};

// Numbers 128-159 name the Windows-1252 characters there; 0 where it has none.
const char32_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Tags that may stand inside a word and so leave no space behind: with b tags around its first
// letter, "word" stays one word. Other tags, such as td or br, part the words on either side.
const char *const kInlineTags[] = {"a",     "b",      "big",    "code", "em",  "font", "i",  "s",
                                   "small", "span",   "strike", "strong", "sub", "sup",  "tt", "u"};

// What stands in the text where markup stood.
constexpr char32_t kSeparator = U' ';

char32_t NamedCharacter(QStringView name)
{
    // Filled once, on the first call, and only read after that. No entry has character 0, so 0 can
    // mean an unknown name.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (const NamedReference &r : kNamedReferences)
            t.insert(QString::fromLatin1(r.name), r.character);
        return t;
    }();
    return table.value(name.toString(), 0);
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool IsInlineTag(QStringView name)
{
    // Case is ignored, as HTML allows; an empty name matches nothing and so counts as separating.
    for (const char *tag : kInlineTags)
        if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AppendCodePoint(QString &out, char32_t cp)
{
    // QString holds UTF-16, so a code point from 0x10000 up takes two units, the high one first.
    if (QChar::requiresSurrogates(cp)) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}

// The end (one past ">") of the tag or comment that opens at from, or -1 when it is text.
qsizetype MarkupEnd(QStringView text, qsizetype from, bool *separates)
{
    const qsizetype n = text.size();
    if (from + 1 >= n)
        return -1;
    const QChar next = text[from + 1];
    // Tested before ordinary tags, because a ">" or a quote inside a comment does not end it. A
    // comment that is not closed is taken as text.
    if (text.mid(from, 4) == QLatin1String("<!--")) {
        const qsizetype close = text.indexOf(QLatin1String("-->"), from + 4);
        *separates = true;
        return close < 0 ? -1 : close + 3;
    }
    // Keeps comparisons in the text: in "x < 5" or "x<5" the "<" opens no tag.
    if (!IsAsciiLetter(next) && next != QLatin1Char('/') && next != QLatin1Char('!') && next != QLatin1Char('?'))
        return -1;
    // A ">" inside a quoted attribute value does not end the tag. A quote mark counts only after
    // "=", with or without spaces between, so a stray apostrophe in a tag does not swallow the
    // text behind it.
    QChar quote;
    bool afterEquals = false;
    for (qsizetype i = from + 1; i < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('>')) {
            // Opening and closing tags are judged by the same name, so both ends of an inline tag
            // join. Declarations that begin with "!" or "?" give an empty name here and separate.
            qsizetype nameStart = from + 1;
            if (text[nameStart] == QLatin1Char('/'))
                ++nameStart;
            qsizetype nameEnd = nameStart;
            while (nameEnd < i && (IsAsciiLetter(text[nameEnd]) || text[nameEnd].isDigit()))
                ++nameEnd;
            *separates = !IsInlineTag(text.mid(nameStart, nameEnd - nameStart));
            return i + 1;
        }
        if (afterEquals && (c == QLatin1Char('"') || c == QLatin1Char('\'')))
            quote = c;
        // The opening quote passes here as well and clears the flag, so after the closing quote a
        // further quote mark opens nothing until the next "=".
        if (c == QLatin1Char('='))
            afterEquals = true;
        else if (!c.isSpace())
            afterEquals = false;
    }
    // No ">" was found outside quotes up to the end of the text, so the "<" is left standing as
    // text.
    return -1;
}

// The character a reference at from stands for, and its end; false when it is text.
bool ReadReference(QStringView text, qsizetype from, char32_t *character, qsizetype *end)
{
    const qsizetype n = text.size();
    qsizetype i = from + 1;
    if (i < n && text[i] == QLatin1Char('#')) {
        ++i;
        const bool hex = i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'));
        if (hex)
            ++i;
        const qsizetype digitsStart = i;
        quint64 value = 0;
        while (i < n) {
            const char16_t c = text[i].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                break;
            // Stops growing once past the last Unicode code point, so a long row of digits cannot
            // overflow; the digits are still consumed as part of the reference.
            if (value <= 0x10FFFF)
                value = value * (hex ? 16 : 10) + quint64(digit);
            ++i;
        }
        // "&#" or "&#x" without a digit behind it stays text.
        if (i == digitsStart)
            return false;
        // The semicolon may be missing after a number, unlike after a name: "&#233" is read as é,
        // while "&eacute" stays text.
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        char32_t cp = value > 0x10FFFF ? 0 : char32_t(value);
        // For example 150 is 0x96, which gives index 22 and so 0x2013, the en dash.
        if (cp >= 0x80 && cp <= 0x9F)
            cp = kWindows1252High[cp - 0x80];
        // Half a surrogate pair is no character. Like number 0, a number beyond Unicode and an
        // empty place in the table above, it becomes a space and so parts words.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0;
        *character = cp == 0 ? kSeparator : cp;
        *end = i;
        return true;
    }
    const qsizetype nameStart = i;
    // The longest name in the table, "thetasym", has 8 characters, so the limit of 10 loses none
    // and keeps the scan short when a long word follows an "&".
    while (i < n && i - nameStart < 10 && (IsAsciiLetter(text[i]) || text[i].isDigit()))
        ++i;
    // The semicolon is required here, so that in "R&D" the "&" remains text.
    if (i == nameStart || i >= n || text[i] != QLatin1Char(';'))
        return false;
    const char32_t cp = NamedCharacter(text.mid(nameStart, i - nameStart));
    if (cp == 0)
        return false;
    *character = cp;
    *end = i + 1;
    return true;
}

// The stored text as the page shows it: markup left out, references decoded. Never longer
// than the stored text: a reference or tag is longer than what stands in its place.
QString PageText(const QString &stored)
{
    // Without "<" or "&" there is nothing to leave out or decode, and the string is returned as it
    // is.
    if (!stored.contains(QLatin1Char('<')) && !stored.contains(QLatin1Char('&')))
        return stored;
    const QStringView text(stored);
    const qsizetype n = text.size();
    // Written through a bare pointer with no check on the length, so each branch of the loop must
    // consume at least as many units as it writes. A tag takes at least 3 units for at most one
    // space; "&#x1F600;" takes 9 for a surrogate pair. A new kind of replacement that could grow
    // the text would write past the end.
    QString out(n, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    qsizetype length = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            bool separates = true;
            const qsizetype end = MarkupEnd(text, i, &separates);
            if (end >= 0) {
                if (separates)
                    to[length++] = char16_t(kSeparator);
                i = end;
                continue;
            }
        } else if (c == QLatin1Char('&')) {
            char32_t character = 0;
            qsizetype end = 0;
            if (ReadReference(text, i, &character, &end)) {
                if (QChar::requiresSurrogates(character)) {
                    to[length++] = QChar::highSurrogate(character);
                    to[length++] = QChar::lowSurrogate(character);
                } else {
                    to[length++] = char16_t(character);
                }
                // Goes on behind the reference without reading the decoded character again, so a
                // "<" written as a reference does not open a tag.
                i = end;
                continue;
            }
        }
        // A "<" or "&" that opens nothing also ends up here and is copied as itself; the scan
        // resumes at the very next unit.
        to[length++] = c.unicode();
        ++i;
    }
    // Cuts off the rest of the buffer, which was never filled in.
    out.truncate(length);
    return out;
}

// Letters without a decomposition, written out in the letters a user types for them.
const char *SpelledOut(char32_t cp)
{
    // Lower case forms are enough, because FoldedCharacter folds the case before it asks: Ø
    // arrives as ø and gives "o".
    switch (cp) {
    case 0x00DF: return "ss";  // ß
    case 0x00E6: return "ae";  // æ
    case 0x0153: return "oe";  // œ
    case 0x00F8: return "o";   // ø
    case 0x0142: return "l";   // ł
    case 0x0111: return "d";   // đ
    case 0x00F0: return "d";   // ð
    case 0x00FE: return "th";  // þ
    case 0x0131: return "i";   // ı
    default: return nullptr;
    }
}

bool IsMark(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// One character beyond ASCII, folded; kept once worked out.
const QString &FoldedCharacter(char32_t cp)
{
    // One cache per thread, so no lock is needed. The reference returned points into it and may
    // become invalid when a later call inserts a character, so a caller must be done with it
    // before folding the next one.
    thread_local QHash<char32_t, QString> cache;
    auto it = cache.find(cp);
    if (it != cache.end())
        return it.value();
    // Compatibility decomposition splits é into "e" and a combining accent, which the loop below
    // drops, and also turns a form like ² into a plain 2.
    const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
    QString withoutMarks;
    for (char32_t part : decomposed.toUcs4())
        if (!IsMark(part))
            AppendCodePoint(withoutMarks, part);
    QString folded;
    // Runs after the marks are gone, so that ǽ, which decomposes to æ and an accent, also comes
    // out as "ae".
    for (char32_t part : withoutMarks.toCaseFolded().toUcs4()) {
        if (const char *spelled = SpelledOut(part))
            folded += QLatin1String(spelled);
        else
            AppendCodePoint(folded, part);
    }
    return cache.insert(cp, folded).value();
}

bool IsWordCharacter(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
    // Beyond ASCII the Unicode category decides, so Greek and Cyrillic letters form words as well.
    return QChar::isLetterOrNumber(cp);
}

// The folded words of plain text, each followed by one space.
std::u16string FoldedWords(QStringView text)
{
    std::u16string out;
    out.reserve(size_t(text.size()) + 16);
    // Adds no space at the start and none after another space, so a row of separators leaves one
    // space and Split meets no empty words.
    auto separate = [&out] {
        if (!out.empty() && out.back() != u' ')
            out.push_back(u' ');
    };
    const qsizetype n = text.size();
    const char16_t *from = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = from[i];
        // ASCII is folded in place, without the cache: "A" is 65 and 65 + 32 is "a".
        if (cp < 0x80) {
            if (cp >= U'A' && cp <= U'Z')
                out.push_back(char16_t(cp + 32));
            else if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9'))
                out.push_back(char16_t(cp));
            else
                separate();
            continue;
        }
        // Both halves of a pair are folded as one character; the extra step of i keeps the second
        // half from being read again. Thus 0xD835 0xDC00 is U+1D400, a bold A, which folds to "a".
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(from[i + 1])) {
            cp = QChar::surrogateToUcs4(char16_t(cp), from[i + 1]);
            ++i;
        }
        // The folded form decides: "½" becomes "1/2", two words.
        const QString &folded = FoldedCharacter(cp);
        // A combining accent on its own folds to an empty string: it adds nothing and breaks no
        // word, so "e" followed by U+0301 gives the same word as é.
        const qsizetype m = folded.size();
        for (qsizetype j = 0; j < m; ++j) {
            char32_t part = folded[j].unicode();
            // The folded form is UTF-16 too, so a pair is put together before it is tested as a
            // letter or number.
            if (QChar::isHighSurrogate(part) && j + 1 < m) {
                part = QChar::surrogateToUcs4(folded[j].unicode(), folded[j + 1].unicode());
                ++j;
            }
            if (IsWordCharacter(part)) {
                if (QChar::requiresSurrogates(part)) {
                    out.push_back(QChar::highSurrogate(part));
                    out.push_back(QChar::lowSurrogate(part));
                } else {
                    out.push_back(char16_t(part));
                }
            } else {
                separate();
            }
        }
    }
    // Ends the last word when the text stops in the middle of one; Joined and Split need that
    // space.
    separate();
    return out;
}

// The test for empty keeps the unsigned 0 - 1 from wrapping to a huge length.
QString Joined(const std::u16string &words)
{
    // Without the last word's space.
    return QString::fromUtf16(words.data(), qsizetype(words.empty() ? 0 : words.size() - 1));
}

// A word is taken when its space is met, so letters without a space behind them would be lost. "ab
// c " gives "ab" from 0 to 2 and "c" from 3 to 4.
QStringList Split(const std::u16string &words)
{
    QStringList list;
    size_t start = 0;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == u' ') {
            list << QString::fromUtf16(words.data() + start, qsizetype(i - start));
            start = i + 1;
        }
    return list;
}

}  // namespace

// The result can differ in length from the text, as ß becomes "ss" and a loose accent disappears,
// so a position in one is not a position in the other.
QString FoldPlain(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (cp < 0x80)
            out += QChar(char16_t(cp >= U'A' && cp <= U'Z' ? cp + 32 : cp));
        else
            out += FoldedCharacter(cp);
    }
    return out;
}

// The same words that FoldStored joins, in the order of the text and with duplicates kept.
QStringList StoredWords(const QString &stored)
{
    return Split(FoldedWords(PageText(stored)));
}

// Words are parted by a single space, with none at either end; text without a letter or digit
// gives an empty string, which FoldedTexts tests for.
QString FoldStored(const QString &stored)
{
    return Joined(FoldedWords(PageText(stored)));
}

// A query of nothing but spaces or punctuation gives an empty list, which
// SearchIndexSqlite::Search answers with no hits.
QStringList QueryWords(const QString &query)
{
    return Split(FoldedWords(query));
}

}  // namespace kb::SearchText
