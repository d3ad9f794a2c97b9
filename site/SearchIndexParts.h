#pragma once
// The files of the site's search index, built from the words of the problems. The index is
// split so that a query loads little of it:
//  - delen.js lists the keys of the word parts; a key is the first few folded characters
//    of its words, one character to start with and one more wherever a part would grow
//    past its budget, so every prefix of a key is a key too;
//  - w-<key>.js holds, for each word of that key, the problems it occurs in and those whose
//    title holds it, plus the union of all problems with a word under the key (for a last
//    word typed no longer than the key);
//  - t-<n>.js the titles and application ids of problems 32n .. 32n+31, applicaties.js the
//    application names, loaded only for the results shown.
// The word parts are rebuilt only now and then (see SiteSearchIndex). In between, the
// problems whose words changed since are listed in wijzigingen.js, and n-.js holds their
// words in the same form (n-<c>.js per first character once they outgrow one part); a
// query takes a word part without those problems and adds what the change part says.
// Every file is a script that hands its data to a function of the search page, so the
// index loads from a web server and from the disk (file://) alike. Files are plain ASCII.
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <vector>

struct IndexedProblem {
    int ApplicatieID = 0;
    QString title;         // the title as the reader sees it: no markup, references decoded
    QByteArray words;      // folded words of title, elaboration and solution: sorted, once each, UTF-8, ' ' between
    QByteArray titleWords; // the same for the title alone
    quint64 digest = 0;    // of words and titleWords

    // Both sorted, each word once.
    void SetWords(const std::vector<QStringView> &allWords, const std::vector<QStringView> &inTitle);
};

using IndexedProblems = std::map<int, IndexedProblem>;  // by ProbleemID
using IndexFiles = std::map<QString, QByteArray>;        // name in zoekindex/ -> content

namespace SearchIndexParts {

// Largest estimated size of one word part before it is split by one more character.
inline constexpr int kPartBudget = 24 * 1024;
// Problems per title file.
inline constexpr int kTitleBlock = 32;

// The keys for the words of problems (in keys), with delen.js and a w-<key>.js for every key.
IndexFiles WordParts(const IndexedProblems &problems, QStringList &keys, int budget = kPartBudget);
// wijzigingen.js and the change parts: one n-.js while the changed words fit a part or
// two, else an n-<c>.js for every first character of them. replaced: every problem the
// word parts have wrong (changed, added or gone); changed: those of them that still
// exist, with their words now. keys: the word parts' keys.
IndexFiles ChangeFiles(const QVector<int> &replaced, const IndexedProblems &changed, const QStringList &keys);
// The t-<n>.js files (only those of the numbers in blocks, when given) and applicaties.js.
IndexFiles TitleFiles(const IndexedProblems &problems, const QMap<int, QString> &applications,
                      const QSet<int> *blocks = nullptr);

// A problem-number list as the page's script reads it: "d" and the gaps between the sorted
// numbers, or "b" and a base64 bitmap, whichever is shorter.
QByteArray EncodePostings(const QVector<int> &sortedIds);
QVector<int> DecodePostings(const QByteArray &encoded);
// The key's part as a file name: letters a-z and digits as they are, any other UTF-16 unit
// as "_" and four hex digits.
QString KeyFileName(const QString &key);
// A JavaScript string literal in ASCII.
QByteArray JsString(QStringView text);

}  // namespace SearchIndexParts
