#pragma once
// The search index on a PostgreSQL server: the folded words of every problem as text
// search vectors (title apart, weighted above the texts) with a GIN index, and a queue
// that a trigger on Probleem fills, so rows written by other programs are taken in too.
#include "kb/SearchIndex.h"

namespace kb {

class SearchIndexPostgres : public SearchIndex {
public:
    explicit SearchIndexPostgres(dao::Database &db) : db_(db) {}

    QVector<SearchHit> Search(const QStringList &words, int limit = -1, int ranked = kRankedHits) override;
    void Update(int problemId) override;
    void Remove(int problemId) override;
    void Rebuild(const SearchProgress &progress = {}) override;
    void ApplyChanges() override;
    void CatchUp(const SearchProgress &progress = {}) override;

    // The text search query that finds every word, the last as a prefix. The words are
    // folded letters and digits; each is a quoted lexeme, so nothing of it is query syntax.
    static QString QueryExpression(const QStringList &words);
    // Makes the index's tables, trigger and function when they are missing. Done when the
    // database is opened, before any save: making the trigger waits for every open
    // transaction on Probleem.
    static void EnsureObjects(dao::Database &db);

private:
    void Ensure() { EnsureObjects(db_); }
    bool InStep();
    void ApplyQueue();
    void Write(int problemId, const QString &title, const QString &elaboration, const QString &solution);

    dao::Database &db_;
};

}  // namespace kb
