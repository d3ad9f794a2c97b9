#pragma once
// The search index in an SQLite knowledge base: an FTS5 table of folded words beside the
// knowledge tables, with a queue that plain triggers on Probleem fill.
#include "kb/SearchIndex.h"

namespace kb {

class SearchIndexSqlite : public SearchIndex {
public:
    explicit SearchIndexSqlite(dao::Database &db) : db_(db) {}

    QVector<SearchHit> Search(const QStringList &words, int limit = -1, int ranked = kRankedHits) override;
    void Update(int problemId) override;
    void Remove(int problemId) override;
    void Rebuild(const SearchProgress &progress = {}) override;
    void ApplyChanges() override;
    void CatchUp(const SearchProgress &progress = {}) override;

    // The FTS5 query that finds every word, the last as a prefix, each a quoted string so
    // that nothing of it is query syntax; column: only that column. Empty for no words.
    static QString MatchExpression(const QStringList &words, const QString &column = QString());

private:
    bool InStep();
    void ApplyQueue();
    void Write(int problemId, const QString &title, const QString &elaboration, const QString &solution);

    dao::Database &db_;
};

}  // namespace kb
