/*
 * Finds the problems that match what a user typed, through the index of the database's engine or
 * by reading every problem. Both ways fold the typed text first and return nothing, without
 * touching the database, when no word is left. The indexed way takes in pending changes before it
 * searches, so it may write; the scan only reads.
 */
#include "kb/SearchIndex.h"

#include "kb/SearchIndexPostgres.h"
#include "kb/SearchIndexSqlite.h"
#include "kb/SearchText.h"
#include "platform/dao/DaoError.h"

#include <QSet>
#include <algorithm>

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
    // A search outside a save may go to a new connection when the server was restarted.
    const auto search = [&] {
        // Opened anew in each attempt, so that a repeat on a new connection carries nothing over
        // from the failed one.
        const auto index = OpenSearchIndex(db);
        try {
            index->ApplyChanges();
        } catch (const dao::DaoError &error) {
            // A role that may only read searches the index as the writers left it.
            if (error.Fault() != dao::ServerFault::NotAllowed)
                throw;
        }
        return index->Search(words, limit);
    };
    // Inside a transaction there is no second try: a new connection would lack the statements
    // already run in it.
    return db.InTransaction() ? search() : db.Retrying(search);
}

namespace {

// Every word among words, the last also as the start of one.
bool HoldsAll(const QStringList &words, const QStringList &stored)
{
    const QSet<QString> present(stored.begin(), stored.end());
    // Only the last word may be unfinished: typed "print que" matches stored "print" and "queue",
    // typed "pri queue" does not. The words must not be empty, as last() below needs one.
    for (int i = 0; i + 1 < words.size(); ++i)
        if (!present.contains(words.at(i)))
            return false;
    const QString &last = words.last();
    return std::any_of(stored.begin(), stored.end(), [&](const QString &word) { return word.startsWith(last); });
}

}  // namespace

QVector<SearchHit> ScanProblems(dao::Database &db, const QString &typed)
{
    const QStringList words = SearchText::QueryWords(typed);
    QVector<SearchHit> inTitle;
    QVector<SearchHit> inText;
    if (words.isEmpty())
        return inTitle;
    auto rs = db.OpenRecordset(QStringLiteral(
        "SELECT Probleem.ProbleemID, Probleem.Probleem, Applicatie.ApplicatieNaam, Probleem.Uitwerking, Probleem.Oplossing"
        " FROM Probleem INNER JOIN Applicatie ON Applicatie.ApplicatieID = Probleem.ApplicatieID"
        " ORDER BY Probleem.ProbleemID"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString title = rs->Value(1).toString();
        const QStringList titleWords = SearchText::StoredWords(title);
        const SearchHit hit{rs->Value(0).toInt(), title, rs->Value(2).toString()};
        if (HoldsAll(words, titleWords)) {
            inTitle.append(hit);
            continue;
        }
        // The words may be spread over the texts: one in the title and one in the solution still
        // make a hit.
        const QStringList all = titleWords + SearchText::StoredWords(rs->Value(3).toString())
                                + SearchText::StoredWords(rs->Value(4).toString());
        if (HoldsAll(words, all))
            inText.append(hit);
    }
    rs->Close();
    return inTitle + inText;
}

}  // namespace kb
