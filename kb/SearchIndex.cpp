#include "kb/SearchIndex.h"

#include "kb/SearchIndexPostgres.h"
#include "kb/SearchIndexSqlite.h"
#include "kb/SearchText.h"

namespace kb {

std::unique_ptr<SearchIndex> OpenSearchIndex(dao::Database &db)
{
    if (db.EngineKind() == dao::Engine::Postgres)
        return std::make_unique<SearchIndexPostgres>(db);
    return std::make_unique<SearchIndexSqlite>(db);
}

QVector<SearchHit> SearchProblems(dao::Database &db, const QString &typed, int limit)
{
    const QStringList words = SearchText::QueryWords(typed);
    if (words.isEmpty())
        return {};
    const auto index = OpenSearchIndex(db);
    index->ApplyChanges();
    return index->Search(words, limit);
}

}  // namespace kb
