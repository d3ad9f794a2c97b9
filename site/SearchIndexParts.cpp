/*
 * Turns the words of the problems into the script files of the search index. Postings inverts the
 * problems into numbered words with lists of problem ids; KeysOf sizes each word's entry and
 * splits the words into keys, and PartBuilder groups the words by key and writes each part.
 * WordParts runs that whole path, ChangeFiles uses Postings and PartBuilder for the changed
 * problems, and TitleFiles works from the problems directly. The word lists rely on
 * IndexedProblems being ordered by id: EncodePostings needs that order and nothing sorts them
 * afterwards.
 */
#include "site/SearchIndexParts.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The two alphabets have 32 characters each and share none, so a character shows by itself whether
// its number goes on and the lists need no separators.
const char kMore[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // a 5-bit group with more to come
const char kLast[] = "abcdefghijklmnopqrstuvwxyz6789-_";  // the last 5-bit group of a number

constexpr int kMaxId = 32767;

void ForEachWord(const QByteArray &blob, const std::function<void(const QByteArray &)> &sink)
{
    qsizetype start = 0;
    while (start < blob.size()) {
        qsizetype end = blob.indexOf(' ', start);
        if (end < 0)
            end = blob.size();
        if (end > start)
            sink(blob.mid(start, end - start));
        start = end + 1;
    }
}

// Every word of a set of problems with the problems it occurs in.
struct Postings {
    // The three lists run parallel: a slot is the index of one word in each, and a word found in
    // no title keeps an empty title list.
    QVector<QString> words;
    QVector<QVector<int>> all;
    QVector<QVector<int>> title;

    explicit Postings(const IndexedProblems &problems)
    {
        QHash<QByteArray, int> index;
        auto slot = [&](const QByteArray &word) {
            auto found = index.constFind(word);
            if (found != index.constEnd())
                return found.value();
            const int at = int(words.size());
            index.insert(word, at);
            words.append(QString::fromUtf8(word));
            all.append(QVector<int>());
            title.append(QVector<int>());
            return at;
        };
        // The map gives the ids in ascending order and a problem holds each word once, so the
        // lists come out sorted and without duplicates.
        for (const auto &[id, problem] : problems) {
            ForEachWord(problem.words, [&](const QByteArray &w) { all[slot(w)].append(id); });
            ForEachWord(problem.titleWords, [&](const QByteArray &w) { title[slot(w)].append(id); });
        }
    }
};

class Bits {
public:
    // (32767 + 64) / 64 is 512 words, room for ids 0 to 32767. Set does no range check, so ids
    // must lie within that.
    Bits() : words_((kMaxId + 64) / 64, 0) {}
    void Set(int id) { words_[size_t(id) / 64] |= quint64(1) << (id % 64); }
    void Add(const QVector<int> &ids)
    {
        for (int id : ids)
            Set(id);
    }
    QVector<int> Ids() const
    {
        QVector<int> ids;
        for (size_t w = 0; w < words_.size(); ++w)
            for (quint64 bits = words_[w]; bits; bits &= bits - 1)
                ids.append(int(w * 64 + size_t(__builtin_ctzll(bits))));
        return ids;
    }

private:
    std::vector<quint64> words_;
};

// The key of the word part a word belongs in: the longest key that begins it, or its first
// character when no key does.
QString KeyOf(const QString &word, const QSet<QString> &keys, int longestKey)
{
    // With keys "a" and "ab", "abc" goes to "ab" and "acid" to "a". A longestKey of 0 skips the
    // loop, which is how ChangeFiles groups by first character.
    for (qsizetype n = std::min<qsizetype>(word.size(), longestKey); n >= 1; --n) {
        const QString prefix = word.left(n);
        if (keys.contains(prefix))
            return prefix;
    }
    return word.left(1);
}

// The contents of one part (a word part or a change part) for each key.
struct PartBuilder {
    struct Part {
        Bits all;
        Bits title;
        bool used = false;
        QVector<int> entries;  // word members
    };
    std::map<QString, Part> parts;

    void Build(const Postings &postings, const QSet<QString> &keys, int longestKey, bool unionOverAllPrefixes)
    {
        for (int slot = 0; slot < postings.words.size(); ++slot) {
            const QString &word = postings.words.at(slot);
            const QString key = KeyOf(word, keys, longestKey);
            // A word is listed under one key but counted in the union of each key that begins it:
            // with keys "a" and "ab", "abc" is an entry of "ab" and its problems are in both
            // unions.
            parts[key].entries.append(slot);
            for (qsizetype n = 1; n <= key.size(); ++n) {
                const QString prefix = key.left(n);
                if (!unionOverAllPrefixes && !keys.contains(prefix))
                    continue;
                Part &part = parts[prefix];
                part.used = true;
                part.all.Add(postings.all.at(slot));
                part.title.Add(postings.title.at(slot));
            }
        }
    }

    QByteArray Content(const char *function, const QString &key, const Part &part, const Postings &postings) const
    {
        using namespace SearchIndexParts;
        QByteArray out;
        out += "QEN.";
        out += function;
        out += '(';
        out += JsString(key);
        out += ",{\"u\":\"";
        out += EncodePostings(part.all.Ids());
        out += "\",\"t\":\"";
        out += EncodePostings(part.title.Ids());
        out += "\",\"w\":{";
        QVector<int> entries = part.entries;
        // Slots are numbered in the order the words were first met, so sorting by word makes the
        // text independent of which problem came first.
        std::sort(entries.begin(), entries.end(),
                  [&](int a, int b) { return postings.words.at(a) < postings.words.at(b); });
        bool first = true;
        for (int slot : entries) {
            if (!first)
                out += ',';
            first = false;
            out += JsString(postings.words.at(slot));
            out += ":[\"";
            out += EncodePostings(postings.all.at(slot));
            out += "\",\"";
            out += EncodePostings(postings.title.at(slot));
            out += "\"]";
        }
        out += "}});\n";
        return out;
    }
};

QByteArray KeyList(const QStringList &keys)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i)
            out += ',';
        out += SearchIndexParts::JsString(keys.at(i));
    }
    return out + ']';
}

int LongestKey(const QStringList &keys)
{
    int longest = 0;
    for (const QString &key : keys)
        longest = std::max(longest, int(key.size()));
    return longest;
}

void SplitKeys(const QString &key, QVector<int> members, const Postings &postings, const QVector<int> &entrySizes,
               int budget, QStringList &keys)
{
    keys.append(key);
    qint64 size = 0;
    for (int slot : members)
        size += entrySizes.at(slot);
    if (size <= budget)
        return;
    // Over budget, each longer word moves to a key of one more character, while a word equal to
    // the key stays: "a", "ab" and "acid" under "a" give the children "ab" and "ac". Keys grow by
    // one each time, so the recursion ends at the longest word, even where a single entry exceeds
    // the budget.
    std::map<QString, QVector<int>> children;
    for (int slot : members) {
        const QString &word = postings.words.at(slot);
        if (word.size() > key.size())
            children[word.left(key.size() + 1)].append(slot);
    }
    for (auto &[child, childSlots] : children)
        SplitKeys(child, std::move(childSlots), postings, entrySizes, budget, keys);
}

}  // namespace

namespace {

QByteArray JoinedUtf8(const std::vector<QStringView> &words)
{
    QByteArray joined;
    qsizetype length = 0;
    for (QStringView word : words)
        length += word.size() + 1;
    joined.reserve(length);
    for (QStringView word : words) {
        if (!joined.isEmpty())
            joined += ' ';
        bool ascii = true;
        for (QChar c : word)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            for (QChar c : word)
                joined += char(c.unicode());
        } else {
            joined += word.toUtf8();
        }
    }
    return joined;
}

}  // namespace

void IndexedProblem::SetWords(const std::vector<QStringView> &allWords, const std::vector<QStringView> &inTitle)
{
    words = JoinedUtf8(allWords);
    titleWords = JoinedUtf8(inTitle);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(words);
    // The newline keeps the lists apart: without it, word "ab" with no title words would hash like
    // word "a" with title word "b".
    hash.addData(QByteArrayView("\n"));
    hash.addData(titleWords);
    const QByteArray result = hash.result();
    digest = 0;
    // Takes the first 8 of the 20 SHA-1 bytes, high byte first. The title text and ApplicatieID
    // are not in it, so a change that leaves the words alone keeps the digest.
    for (int i = 0; i < 8; ++i)
        digest = (digest << 8) | quint8(result.at(i));
}

namespace SearchIndexParts {

QByteArray EncodePostings(const QVector<int> &sortedIds)
{
    if (sortedIds.isEmpty())
        return QByteArray();
    QByteArray gaps = "d";
    int previous = 0;
    for (int id : sortedIds) {
        // Needs ascending ids. For 3, 40, 41 the gaps are 3, 37 and 1: "d", then 37 = 1 * 32 + 5
        // as "Bf", then "b", which with the leading mark makes "ddBfb".
        unsigned gap = unsigned(id - previous);
        previous = id;
        char groups[8];
        int n = 0;
        // Low groups are stored first and written last. The do-while gives a gap of 0, as for id
        // 0, its one character; a 32-bit gap fills at most 7 of the 8 places.
        do {
            groups[n++] = char(gap & 31);
            gap >>= 5;
        } while (gap);
        for (int i = n - 1; i > 0; --i)
            gaps += kMore[int(groups[i])];
        gaps += kLast[int(groups[0])];
    }
    // The length of the base64 text plus its mark is computed without building it. For ids 0 to 7
    // the gaps take 9 characters and the bitmap 5, so the result is "b/w=="; on a tie the gaps
    // win.
    const int bitmapBytes = sortedIds.last() / 8 + 1;
    if (gaps.size() <= (bitmapBytes + 2) / 3 * 4 + 1)
        return gaps;
    QByteArray bitmap(bitmapBytes, '\0');
    for (int id : sortedIds)
        bitmap[id / 8] = char(quint8(bitmap.at(id / 8)) | (1 << (id % 8)));
    return "b" + bitmap.toBase64();
}

QVector<int> DecodePostings(const QByteArray &encoded)
{
    QVector<int> ids;
    if (encoded.startsWith('d')) {
        int previous = 0;
        unsigned value = 0;
        for (qsizetype i = 1; i < encoded.size(); ++i) {
            const char c = encoded.at(i);
            // strchr also finds the closing zero of the alphabet, so a zero byte is excluded
            // separately. A character in neither alphabet is passed over.
            if (const char *more = std::strchr(kMore, c); more && c) {
                value = (value << 5) | unsigned(more - kMore);
            } else if (const char *last = std::strchr(kLast, c); last && c) {
                previous += int((value << 5) | unsigned(last - kLast));
                ids.append(previous);
                value = 0;
            }
        }
    } else if (encoded.startsWith('b')) {
        const QByteArray bitmap = QByteArray::fromBase64(encoded.mid(1));
        for (qsizetype byte = 0; byte < bitmap.size(); ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if (quint8(bitmap.at(byte)) & (1 << bit))
                    ids.append(int(byte * 8 + bit));
    }
    return ids;
}

QString KeyFileName(const QString &key)
{
    QString name;
    for (QChar c : key) {
        const char16_t u = c.unicode();
        // Capitals and "_" itself are escaped as well, so different keys never share a file name,
        // even where the file system ignores case: "a_" gives "a_005f".
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            name += c;
        else
            name += QStringLiteral("_%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    return name;
}

QByteArray JsString(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // "<", ">" and "&" are escaped along with the non-ASCII characters, so the text cannot end
        // a script element. A surrogate pair, or half of one at the end of a key, is written unit
        // by unit.
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F && u != '<' && u != '>' && u != '&') {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(unsigned(u), 16).rightJustified(4, '0');
        }
    }
    return out + '"';
}

}  // namespace SearchIndexParts

namespace {

QStringList KeysOf(const Postings &postings, int budget)
{
    using namespace SearchIndexParts;
    QVector<int> entrySizes(postings.words.size());
    std::map<QString, QVector<int>> roots;
    for (int slot = 0; slot < postings.words.size(); ++slot) {
        // The 8 counts the fixed characters after the quoted word: three before the first list,
        // three between the lists, two after. The comma and the part's unions are left out, so a
        // file can outgrow the budget somewhat.
        entrySizes[slot] = int(JsString(postings.words.at(slot)).size() + 8
                               + EncodePostings(postings.all.at(slot)).size()
                               + EncodePostings(postings.title.at(slot)).size());
        roots[postings.words.at(slot).left(1)].append(slot);
    }
    QStringList keys;
    for (auto &[root, members] : roots)
        SplitKeys(root, std::move(members), postings, entrySizes, budget, keys);
    std::sort(keys.begin(), keys.end());
    return keys;
}

IndexFiles WordFilesOf(const Postings &postings, const QStringList &keys)
{
    using namespace SearchIndexParts;
    const QSet<QString> keySet(keys.begin(), keys.end());
    PartBuilder builder;
    builder.Build(postings, keySet, LongestKey(keys), false);
    IndexFiles files;
    files[QStringLiteral("delen.js")] = "QEN.delen(" + KeyList(keys) + ");\n";
    for (const QString &key : keys) {
        // The keys must come from these same postings, as in WordParts: then Build has filled the
        // unions of each one, even where a split key has no word of its own.
        const PartBuilder::Part &part = builder.parts[key];
        files[QStringLiteral("w-%1.js").arg(KeyFileName(key))] = builder.Content("deel", key, part, postings);
    }
    return files;
}

}  // namespace

namespace SearchIndexParts {

IndexFiles WordParts(const IndexedProblems &problems, QStringList &keys, int budget)
{
    const Postings postings(problems);
    keys = KeysOf(postings, budget);
    return WordFilesOf(postings, keys);
}

IndexFiles ChangeFiles(const QVector<int> &replaced, const IndexedProblems &changed, const QStringList &)
{
    // The changes since the last rebuild are few: while they fit one budget they go in one
    // part under the empty key, loaded by every query, so a run that changed a few problems
    // rewrites one change file; beyond that, one part per first character of the words.
    const Postings postings(changed);
    PartBuilder builder;
    PartBuilder::Part whole;
    qint64 size = 0;
    for (int slot = 0; slot < postings.words.size(); ++slot) {
        whole.entries.append(slot);
        // Three characters per problem id stand in for encoding the lists; the title lists are not
        // counted.
        size += postings.words.at(slot).size() + 8 + postings.all.at(slot).size() * 3;
    }
    if (size <= kPartBudget * 2) {
        if (!whole.entries.isEmpty())
            builder.parts[QString()] = std::move(whole);
    } else {
        builder.Build(postings, {}, 0, true);
    }
    IndexFiles files;
    QStringList changeKeys;
    for (const auto &[key, part] : builder.parts) {
        changeKeys.append(key);
        files[QStringLiteral("n-%1.js").arg(KeyFileName(key))] = builder.Content("nieuw", key, part, postings);
    }
    // replaced may come in any order, but EncodePostings needs it ascending. The file is written
    // even when nothing changed, with empty lists.
    QVector<int> sorted = replaced;
    std::sort(sorted.begin(), sorted.end());
    files[QStringLiteral("wijzigingen.js")] =
        "QEN.wijzigingen({\"d\":\"" + EncodePostings(sorted) + "\",\"k\":" + KeyList(changeKeys) + "});\n";
    return files;
}

IndexFiles TitleFiles(const IndexedProblems &problems, const QMap<int, QString> &applications, const QSet<int> *wanted)
{
    IndexFiles files;
    std::map<int, QByteArray> blocks;
    for (const auto &[id, problem] : problems) {
        // Problem 70 is in block 70 / 32 = 2, file t-2.js. A block without problems gives no file,
        // even when wanted; applicaties.js is written in full whatever wanted holds.
        if (wanted && !wanted->contains(id / kTitleBlock))
            continue;
        QByteArray &block = blocks[id / kTitleBlock];
        block += block.isEmpty() ? "{" : ",";
        block += '"' + QByteArray::number(id) + "\":[" + JsString(problem.title) + ','
                 + QByteArray::number(problem.ApplicatieID) + ']';
    }
    for (const auto &[number, block] : blocks)
        files[QStringLiteral("t-%1.js").arg(number)] =
            "QEN.titels(" + QByteArray::number(number) + ',' + block + "});\n";
    QByteArray names = "QEN.applicaties({";
    bool first = true;
    for (auto it = applications.constBegin(); it != applications.constEnd(); ++it) {
        if (!first)
            names += ',';
        first = false;
        names += '"' + QByteArray::number(it.key()) + "\":" + JsString(it.value());
    }
    files[QStringLiteral("applicaties.js")] = names + "});\n";
    return files;
}

}  // namespace SearchIndexParts
