#pragma once
// Finding problems by the words of their texts, through an index that the database keeps
// beside the knowledge tables. The index holds the folded words (kb/SearchText.h); the
// tables stay as they are, and whatever changed them behind the program's back is taken
// in by CatchUp.
#include "platform/dao/Database.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace kb {

struct SearchHit {
    int id = 0;
    QString title;
    QString applicationName;
};

// Called now and then while much is indexed: rows done, rows in all.
using SearchProgress = std::function<void(int done, int total)>;

// How many hits a limited search ranks at most, of the title hits and of all hits: scoring
// every one of 20,000 hits of common words takes longer than a key may wait, and a list of
// 500 is full long before.
inline constexpr int kRankedHits = 2000;

// One engine's index. Every operation throws dao::DaoError when the engine refuses;
// the writing ones join the transaction that is open, or run in one of their own.
class SearchIndex {
public:
    virtual ~SearchIndex() = default;

    // The problems (whose application is stored) that hold every folded word in their title,
    // elaboration or solution, the last word as a prefix; best first: those whose title
    // holds every word, then by relevance; at most limit of them, all when it is negative.
    // With a limit, only the newest ranked hits and the newest ranked title hits are
    // ranked; older ones are not listed. No words, no hits.
    virtual QVector<SearchHit> Search(const QStringList &words, int limit = -1, int ranked = kRankedHits) = 0;
    // Takes in the problem as it is stored now, or drops it when it is no longer stored.
    virtual void Update(int problemId) = 0;
    virtual void Remove(int problemId) = 0;
    // Indexes every problem anew.
    virtual void Rebuild(const SearchProgress &progress = {}) = 0;
    // Takes in the problems that changed since they were indexed.
    virtual void ApplyChanges() = 0;
    // At opening: rebuilds when the index is missing, out of step or folded under other
    // rules, else takes in the changes.
    virtual void CatchUp(const SearchProgress &progress = {}) = 0;
};

// The index of the database's engine.
std::unique_ptr<SearchIndex> OpenSearchIndex(dao::Database &db);

// What the user typed, folded and searched: the hits best first, at most limit of them
// when it is not negative. Changes not yet taken in are taken in first.
QVector<SearchHit> SearchProblems(dao::Database &db, const QString &typed, int limit = -1);

// The same matching without the index, reading every problem: for a knowledge base whose
// index is missing or behind and may not be written. Those whose title holds every word
// first, then by id.
QVector<SearchHit> ScanProblems(dao::Database &db, const QString &typed);

}  // namespace kb
