/*
 * Turns stored text into folded words in one pass, written straight into the caller's string. Fold
 * walks the input: at each position it skips markup, decodes a character reference or hands text
 * to Folder, which folds it and reports each word as it ends. AppendFoldedWords ignores those
 * reports, while FoldedWordSet uses them to keep the first copy of each word in a hash table. The
 * set stores offsets, not pointers, because its buffer can move while it grows.
 */
#include "site/IndexText.h"

#include "kb/SearchText.h"
#include "site/HtmlEntities.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

// The longest names here have six letters, the limit that IsInlineTag tests first. A longer entry
// would never match unless that limit and the buffer behind it grew too.
const char *const kInlineTags[] = {"a",     "b",    "big",    "code",   "em",  "font", "i",  "s",
                                   "small", "span", "strike", "strong", "sub", "sup",  "tt", "u"};

// Numbers 128-159 of a numeric reference name the Windows-1252 characters there.
const char32_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

inline bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsInlineTag(QStringView name)
{
    if (name.isEmpty() || name.size() > 6)
        return false;
    // One place more than the longest accepted name and zero-filled, so strcmp finds an end even
    // after six letters.
    char lower[7] = {};
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return false;
        lower[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    for (const char *tag : kInlineTags)
        if (std::strcmp(lower, tag) == 0)
            return true;
    return false;
}

// Writes the folded words, each followed by one space, into out, straight into its
// buffer; sink(start, length) hears of each word as it ends.
template <typename Sink>
class Folder {
public:
    Folder(QString &out, Sink sink) : out_(out), sink_(sink)
    {
        // While a Folder lives, out is longer than its content: size_ marks the real end and the
        // rest is slack that saves a resize per character. Until the destructor cuts it back,
        // out.size() is not the length of the text.
        size_ = out_.size();
        out_.resize(size_ + 64);
    }
    ~Folder() { out_.resize(size_); }

    void Separator()
    {
        // Outside a word nothing is written, so a row of separators leaves one space: "a -- b"
        // becomes "a b ".
        if (inWord_) {
            Put(u' ');
            // The space is already in the buffer and is not part of the word: for "ab" at 0, size_
            // is now 3 and the length is 3 - 1 - 0 = 2.
            sink_(wordStart_, size_ - 1 - wordStart_);
            inWord_ = false;
        }
    }

    void Character(char32_t cp)
    {
        if (cp < 0x80) {
            const char16_t c = char16_t(cp);
            if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
                StartWord();
                Put(char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c));
            } else {
                Separator();
            }
            return;
        }
        // One character may fold to several, and each part decides for itself whether it continues
        // the word or ends it; an empty result leaves an open word open. The reference points into
        // the cache, which must not gain entries while the loop runs.
        const QString &folded = Folded(cp);
        const qsizetype m = folded.size();
        for (qsizetype j = 0; j < m; ++j) {
            char32_t part = folded[j].unicode();
            if (QChar::isHighSurrogate(part) && j + 1 < m) {
                part = QChar::surrogateToUcs4(folded[j].unicode(), folded[j + 1].unicode());
                ++j;
            }
            const bool word = part < 0x80 ? (IsAsciiLetter(char16_t(part)) || IsAsciiDigit(char16_t(part)))
                                           : QChar::isLetterOrNumber(part);
            if (!word) {
                Separator();
                continue;
            }
            StartWord();
            if (QChar::requiresSurrogates(part)) {
                Put(QChar::highSurrogate(part));
                Put(QChar::lowSurrogate(part));
            } else {
                Put(char16_t(part));
            }
        }
    }

    // Takes the run of ASCII letters and digits that starts at text[i]; returns its end.
    qsizetype AsciiRun(QStringView text, qsizetype i)
    {
        // Fold calls this only with a letter or digit at i, so the word opened here is not empty.
        StartWord();
        const qsizetype n = text.size();
        qsizetype end = i;
        while (end < n) {
            const char16_t c = text[end].unicode();
            if (!(IsAsciiLetter(c) || IsAsciiDigit(c)))
                break;
            ++end;
        }
        // Makes room once for the whole run and a following space, so the copy below needs no
        // check per character. The write pointer is taken afterwards because a resize may move the
        // buffer.
        if (size_ + (end - i) + 1 > out_.size())
            out_.resize((size_ + (end - i)) * 2 + 64);
        QChar *to = out_.data() + size_;
        for (qsizetype j = i; j < end; ++j) {
            const char16_t c = text[j].unicode();
            *to++ = QChar(char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c));
        }
        size_ += end - i;
        return end;
    }

private:
    void StartWord()
    {
        // Only the first character of a word sets its start. This lets one word be built from
        // several calls, as with "prin<b>ter</b>", where two ASCII runs join.
        if (!inWord_) {
            inWord_ = true;
            wordStart_ = size_;
        }
    }
    void Put(char16_t c)
    {
        if (size_ == out_.size())
            out_.resize(size_ * 2 + 64);
        out_.data()[size_++] = QChar(c);
    }

    // The program's folding of one character, kept once worked out.
    static const QString &Folded(char32_t cp)
    {
        // One cache per thread needs no lock. Entries are not evicted, so it grows with the number
        // of different characters met; ASCII is handled before this point and takes no entry.
        thread_local QHash<char32_t, QString> cache;
        auto it = cache.find(cp);
        if (it != cache.end())
            return it.value();
        QString one;
        if (QChar::requiresSurrogates(cp)) {
            one += QChar(QChar::highSurrogate(cp));
            one += QChar(QChar::lowSurrogate(cp));
        } else {
            one += QChar(char16_t(cp));
        }
        return cache.insert(cp, kb::SearchText::FoldPlain(one)).value();
    }

    QString &out_;
    Sink sink_;
    qsizetype size_ = 0;
    qsizetype wordStart_ = 0;
    bool inWord_ = false;
};

// The end of the tag or comment at from, or -1 when the "<" there is text.
qsizetype MarkupEnd(QStringView text, qsizetype from, bool *separates)
{
    const qsizetype n = text.size();
    if (from + 1 >= n)
        return -1;
    const char16_t next = text[from + 1].unicode();
    // The search for the close begins after the opening four characters, so their own dashes
    // cannot serve as the end. With no close the "<" counts as text and what follows is still
    // read.
    if (next == u'!' && text.mid(from, 4) == QLatin1String("<!--")) {
        const qsizetype close = text.indexOf(QLatin1String("-->"), from + 4);
        *separates = true;
        return close < 0 ? -1 : close + 3;
    }
    if (!IsAsciiLetter(next) && next != u'/' && next != u'!' && next != u'?')
        return -1;
    // A quote opens a value only after "=", so the apostrophe in <p don't> does not hide the
    // closing ">", while the first ">" in <a title="x > y"> is passed over.
    char16_t quote = 0;
    bool afterEquals = false;
    for (qsizetype i = from + 1; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == u'>') {
            // The name decides whether the tag ends a word: "</b>" gives "b" and does not, "<h1>"
            // gives "h1" and does, and "<!DOCTYPE html>" gives an empty name and does.
            qsizetype nameStart = from + 1;
            if (text[nameStart] == QLatin1Char('/'))
                ++nameStart;
            qsizetype nameEnd = nameStart;
            while (nameEnd < i && (IsAsciiLetter(text[nameEnd].unicode()) || text[nameEnd].isDigit()))
                ++nameEnd;
            *separates = !IsInlineTag(text.mid(nameStart, nameEnd - nameStart));
            return i + 1;
        }
        if (afterEquals && (c == u'"' || c == u'\''))
            quote = c;
        // Spaces keep the flag, so title = "x" is understood. Other characters clear it, the
        // opening quote included, so a later quote needs an "=" of its own.
        if (c == u'=')
            afterEquals = true;
        else if (!QChar::isSpace(c))
            afterEquals = false;
    }
    return -1;
}

// The character of the reference at from and its end; false when the "&" there is text.
// A number that names no character stands for a separator (0).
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
            // Once the value is past the last code point it stops growing, so a long row of digits
            // cannot overflow it; the digits are still consumed as part of the reference.
            if (value <= 0x10FFFF)
                value = value * (hex ? 16 : 10) + quint64(digit);
            ++i;
        }
        if (i == digitsStart)
            return false;
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        // Values that are too large, empty places in the table and surrogates all become 0. For
        // example, 138 is 0x8A, which picks entry 10 of the table, 0x0160.
        char32_t cp = value > 0x10FFFF ? 0 : char32_t(value);
        if (cp >= 0x80 && cp <= 0x9F)
            cp = kWindows1252High[cp - 0x80];
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0;
        *character = cp;
        *end = i;
        return true;
    }
    const qsizetype nameStart = i;
    while (i < n && i - nameStart < 10 && (IsAsciiLetter(text[i].unicode()) || text[i].isDigit()))
        ++i;
    // Unlike a number, a name needs its semicolon: the "&" in "AT&T" stays text.
    if (i == nameStart || i >= n || text[i] != QLatin1Char(';'))
        return false;
    const char32_t cp = NamedEntityCodePoint(text.mid(nameStart, i - nameStart));
    if (cp == 0)
        return false;
    *character = cp;
    *end = i + 1;
    return true;
}

// FNV-1a over the UTF-16 units: cheap, and good enough for a table of a few hundred words.
inline size_t WordHash(QStringView word)
{
    quint64 hash = 14695981039346656037ull;
    for (QChar c : word)
        hash = (hash ^ c.unicode()) * 1099511628211ull;
    // The table uses only the low bits of the hash, so higher bits are mixed into them.
    return size_t(hash ^ (hash >> 29));
}

}  // namespace

template <typename Sink>
void Fold(QStringView stored, QString &out, Sink sink)
{
    Folder<Sink> folder(out, sink);
    const qsizetype n = stored.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = stored[i].unicode();
        // A "<" or "&" that starts nothing falls through to Character and acts as a separator, so
        // "AT&T" gives "at t ".
        if (c == u'<') {
            bool separates = true;
            const qsizetype end = MarkupEnd(stored, i, &separates);
            if (end >= 0) {
                if (separates)
                    folder.Separator();
                i = end;
                continue;
            }
        } else if (c == u'&') {
            char32_t character = 0;
            qsizetype end = 0;
            if (ReadReference(stored, i, &character, &end)) {
                // A decoded character goes straight to the folder and is not scanned again, so
                // "&#60;b&#62;" yields the word "b" and is not taken for a tag.
                if (character == 0)
                    folder.Separator();
                else
                    folder.Character(character);
                i = end;
                continue;
            }
        }
        if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
            i = folder.AsciiRun(stored, i);
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(cp) && i + 1 < n && stored[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, stored[i + 1].unicode());
            ++i;
        }
        folder.Character(cp);
        ++i;
    }
    // The last word may have nothing after it; without this call it would get no space and the
    // sink would not hear of it.
    folder.Separator();
}

void AppendFoldedWords(QStringView stored, QString &out)
{
    Fold(stored, out, [](qsizetype, qsizetype) {});
}

void FoldedWordSet::Clear()
{
    // Text, words and table must be emptied together, since the table holds indexes into words_
    // and those hold offsets into text_. The table keeps its size, with -1 marking a free slot.
    text_.resize(0);
    words_.clear();
    std::fill(table_.begin(), table_.end(), -1);
}

void FoldedWordSet::Add(QStringView stored)
{
    // The words are found by their place in text_, which may move while it grows.
    Fold(stored, text_, [this](qsizetype start, qsizetype length) {
        // Keeps the table at most half full, so the probe below always meets a free slot. The
        // first word makes 64 slots; the 33rd needs 66 and doubles them to 128.
        if (table_.size() < 2 * (words_.size() + 1))
            Grow();
        const QStringView word(text_.constData() + start, length);
        size_t slot = size_t(WordHash(word)) & (table_.size() - 1);
        // Steps to the next slot until the word or a free slot turns up. A repeated word gets no
        // entry, though its characters stay in text_.
        while (table_[slot] >= 0) {
            const Word &seen = words_[size_t(table_[slot])];
            if (QStringView(text_.constData() + seen.start, seen.length) == word)
                return;
            slot = (slot + 1) & (table_.size() - 1);
        }
        table_[slot] = int(words_.size());
        words_.push_back({start, length});
    });
}

void FoldedWordSet::Grow()
{
    // Starting at 64 and doubling keeps the size a power of two, which the masking with size - 1
    // relies on.
    table_.assign(std::max<size_t>(64, table_.size() * 2), -1);
    for (size_t i = 0; i < words_.size(); ++i) {
        const QStringView word(text_.constData() + words_[i].start, words_[i].length);
        size_t slot = size_t(WordHash(word)) & (table_.size() - 1);
        // No comparison is needed here, because the entries of words_ already differ from each
        // other.
        while (table_[slot] >= 0)
            slot = (slot + 1) & (table_.size() - 1);
        table_[slot] = int(i);
    }
}

std::vector<QStringView> FoldedWordSet::Sorted() const
{
    std::vector<QStringView> sorted;
    sorted.reserve(words_.size());
    for (const Word &word : words_)
        sorted.emplace_back(text_.constData() + word.start, word.length);
    // Orders by UTF-16 unit. Only the views are sorted: words_ keeps its order, so the indexes in
    // table_ stay right.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
