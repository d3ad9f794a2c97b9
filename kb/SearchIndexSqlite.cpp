#include "kb/SearchIndexSqlite.h"

#include "kb/SearchIndexQueries.h"
#include "kb/SearchText.h"
#include "kb/Schema.h"
#include "platform/dao/DaoError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

namespace kb {
namespace {

using namespace SearchIndexQueries;

// What ZoekStand holds for an index in step: the folding rules' version and how this
// engine's index is laid out (2: the first one to three letters of every word are kept
// too, for the word still being typed). An index under another number is rebuilt.
constexpr int kIndexVersion = SearchText::kFoldingVersion * 100 + 2;

// Ranked on the index alone, so that only the hits kept read their rows: those whose title
// holds every word first, then by relevance, a title match counting three times a match
// in the texts; ties in the order stored. Ranked are the hits from a first id on, and the
// title hits from another first id on. One pass over the hits of all words: for a word
// still being typed FTS5 merges the lists of every word it begins, which costs more than
// the rest of the search.
const QString kSearch = QStringLiteral(
    "WITH titles AS MATERIALIZED (SELECT rowid AS id FROM ZoekIndex WHERE ZoekIndex MATCH ?)"
    " SELECT Probleem.ProbleemID, Probleem.Probleem, Applicatie.ApplicatieNaam"
    " FROM (SELECT rowid AS id, rowid IN titles AS intitel, bm25(ZoekIndex, 3.0, 1.0) AS score"
    "  FROM ZoekIndex WHERE ZoekIndex MATCH ? AND rowid >= ?"
    "  AND (rowid >= ? OR +rowid IN (SELECT id FROM titles WHERE id >= ?))"  // "+": a filter, not a lookup per row
    "  ORDER BY intitel DESC, score, id LIMIT ?) AS hits"
    " INNER JOIN Probleem ON Probleem.ProbleemID = hits.id"
    " INNER JOIN Applicatie ON Applicatie.ApplicatieID = Probleem.ApplicatieID"
    " ORDER BY hits.intitel DESC, hits.score, hits.id");
// Every hit ranked.
const QString kSearchAll = QStringLiteral(
    "SELECT Probleem.ProbleemID, Probleem.Probleem, Applicatie.ApplicatieNaam"
    " FROM (SELECT rowid AS id,"
    "  rowid IN (SELECT rowid FROM ZoekIndex WHERE ZoekIndex MATCH ?) AS intitel,"
    "  bm25(ZoekIndex, 3.0, 1.0) AS score"
    "  FROM ZoekIndex WHERE ZoekIndex MATCH ?"
    "  ORDER BY intitel DESC, score, id LIMIT ?) AS hits"
    " INNER JOIN Probleem ON Probleem.ProbleemID = hits.id"
    " INNER JOIN Applicatie ON Applicatie.ApplicatieID = Probleem.ApplicatieID"
    " ORDER BY hits.intitel DESC, hits.score, hits.id");
// When more titles hold every word than are ranked, the newest of them ranked by how well
// their title matches: the list holds title hits alone then, and ranking on the title keeps
// FTS5 from merging the lists of every word in the texts that the word typed begins.
const QString kSearchTitles = QStringLiteral(
    "SELECT Probleem.ProbleemID, Probleem.Probleem, Applicatie.ApplicatieNaam"
    " FROM (SELECT rowid AS id, bm25(ZoekIndex, 3.0, 1.0) AS score"
    "  FROM ZoekIndex WHERE ZoekIndex MATCH ? AND rowid >= ?"
    "  ORDER BY score, id LIMIT ?) AS hits"
    " INNER JOIN Probleem ON Probleem.ProbleemID = hits.id"
    " INNER JOIN Applicatie ON Applicatie.ApplicatieID = Probleem.ApplicatieID"
    " ORDER BY hits.score, hits.id");
// The newest hits, newest first.
const QString kNewest =
    QStringLiteral("SELECT rowid FROM ZoekIndex WHERE ZoekIndex MATCH ? ORDER BY rowid DESC LIMIT ?");
// The id of the nth newest hit, none when there are fewer.
const QString kNthNewest =
    QStringLiteral("SELECT rowid FROM ZoekIndex WHERE ZoekIndex MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET ?");
// Above every id: ranks none of that part.
constexpr qint64 kBeyondAll = std::numeric_limits<qint64>::max();
const QString kReadOne =
    QStringLiteral("SELECT Probleem, Uitwerking, Oplossing FROM Probleem WHERE ProbleemID = ?");
const QString kReadAll = QStringLiteral("SELECT ProbleemID, Probleem, Uitwerking, Oplossing FROM Probleem");
const QString kDelete = QStringLiteral("DELETE FROM ZoekIndex WHERE rowid = ?");
const QString kInsert = QStringLiteral("INSERT INTO ZoekIndex (rowid, titel, tekst) VALUES (?, ?, ?)");

QString Quoted(const QString &word)
{
    QString w = word;
    w.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + w + QLatin1Char('"');
}

}  // namespace

QString SearchIndexSqlite::MatchExpression(const QStringList &words, const QString &column)
{
    QStringList terms;
    for (int i = 0; i < words.size(); ++i) {
        QString term = Quoted(words.at(i));
        if (i == words.size() - 1)
            term += QLatin1Char('*');
        terms << (column.isEmpty() ? term : column + QLatin1String(" : ") + term);
    }
    return terms.join(QLatin1Char(' '));
}

namespace {

QVector<SearchHit> Hits(QSqlQuery query)
{
    QVector<SearchHit> hits;
    while (query.next())
        hits.append(SearchHit{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
    return hits;
}

}  // namespace

QVector<SearchHit> SearchIndexSqlite::Search(const QStringList &words, int limit, int ranked)
{
    if (words.isEmpty() || limit == 0)
        return {};
    const QString inTitle = MatchExpression(words, QStringLiteral("titel"));
    const QString anywhere = MatchExpression(words);
    // Without a limit every hit is ranked.
    qint64 firstHit = 0;
    qint64 firstTitleHit = 0;
    if (limit > 0 && ranked > 0) {
        QSqlQuery titles = Run(db_.Connection(), kNewest, {inTitle, ranked + 1});
        int count = 0;
        while (titles.next())
            if (++count == ranked)
                firstTitleHit = titles.value(0).toLongLong();
        if (count > ranked && limit <= ranked)
            return Hits(Run(db_.Connection(), kSearchTitles, {inTitle, firstTitleHit, limit}));
        // When the title hits fill the list, the other hits are never listed.
        if (count >= limit) {
            firstHit = kBeyondAll;
        } else {
            QSqlQuery nth = Run(db_.Connection(), kNthNewest, {anywhere, ranked - 1});
            firstHit = nth.next() ? nth.value(0).toLongLong() : 0;
        }
    }
    if (firstHit == 0 && firstTitleHit == 0)
        return Hits(Run(db_.Connection(), kSearchAll, {inTitle, anywhere, limit < 0 ? -1 : limit}));
    return Hits(Run(db_.Connection(), kSearch,
                    {inTitle, anywhere, std::min(firstHit, firstTitleHit), firstHit, firstTitleHit, limit < 0 ? -1 : limit}));
}

void SearchIndexSqlite::Write(int problemId, const QString &title, const QString &elaboration, const QString &solution)
{
    Run(db_.Connection(), kDelete, {problemId});
    Run(db_.Connection(), kInsert, {problemId, SearchText::FoldStored(title), FoldedTexts(elaboration, solution)});
}

void SearchIndexSqlite::Update(int problemId)
{
    InTransaction(db_, [&] {
        QSqlQuery row = Run(db_.Connection(), kReadOne, {problemId});
        if (row.next()) {
            const QString title = row.value(0).toString();
            const QString elaboration = row.value(1).toString();
            const QString solution = row.value(2).toString();
            row.finish();
            Write(problemId, title, elaboration, solution);
        } else {
            Run(db_.Connection(), kDelete, {problemId});
        }
    });
}

void SearchIndexSqlite::Remove(int problemId)
{
    InTransaction(db_, [&] { Run(db_.Connection(), kDelete, {problemId}); });
}

void SearchIndexSqlite::ApplyQueue()
{
    QVector<int> changed;
    {
        QSqlQuery queue = Run(db_.Connection(), QStringLiteral("SELECT ProbleemID FROM ZoekWachtrij"));
        while (queue.next())
            changed << queue.value(0).toInt();
    }
    for (int id : changed)
        Update(id);
    if (!changed.isEmpty())
        Run(db_.Connection(), QStringLiteral("DELETE FROM ZoekWachtrij"));
}

void SearchIndexSqlite::ApplyChanges()
{
    // Most calls find nothing to do; they then write nothing.
    if (Scalar(db_.Connection(), QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ZoekWachtrij LIMIT 1)")) == 0)
        return;
    InTransaction(db_, [&] { ApplyQueue(); });
}

bool SearchIndexSqlite::InStep()
{
    const QSqlDatabase connection = db_.Connection();
    if (Scalar(connection, QStringLiteral("SELECT max(versie) FROM ZoekStand")) != kIndexVersion)
        return false;
    // An index made anew, or rows added or removed while the triggers were gone, show in
    // the counts.
    return Scalar(connection, QStringLiteral("SELECT count(*) FROM ZoekIndex_docsize"))
           == Scalar(connection, QStringLiteral("SELECT count(*) FROM Probleem"));
}

void SearchIndexSqlite::CatchUp(const SearchProgress &progress)
{
    // Most starts find the index in step and nothing queued: they then write nothing and
    // wait for no other copy's save.
    if (Scalar(db_.Connection(), QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ZoekWachtrij LIMIT 1)")) == 0 && InStep())
        return;
    bool inStep = false;
    InTransaction(db_, [&] {
        ApplyQueue();
        inStep = InStep();
    });
    if (!inStep)
        Rebuild(progress);
}

void SearchIndexSqlite::Rebuild(const SearchProgress &progress)
{
    InTransaction(db_, [&] {
        const QSqlDatabase connection = db_.Connection();
        // Dropped and made anew: much faster than deleting every row of the index.
        db_.Execute(QStringLiteral("DROP TABLE IF EXISTS ZoekIndex"));
        EnsureAddition(db_, Addition::Zoeken);
        Run(connection, QStringLiteral("INSERT INTO ZoekIndex (ZoekIndex, rank) VALUES ('hashsize', 67108864)"));
        const int total = int(Scalar(connection, QStringLiteral("SELECT count(*) FROM Probleem")));
        QSqlQuery insert(connection);
        if (!insert.prepare(kInsert))
            Fail(insert);
        QSqlQuery rows = Run(connection, kReadAll);
        int done = 0;
        while (rows.next()) {
            insert.bindValue(0, rows.value(0));
            insert.bindValue(1, SearchText::FoldStored(rows.value(1).toString()));
            insert.bindValue(2, FoldedTexts(rows.value(2).toString(), rows.value(3).toString()));
            if (!insert.exec())
                Fail(insert);
            if (++done % kProgressStep == 0 && progress)
                progress(done, total);
        }
        Run(connection, QStringLiteral("DELETE FROM ZoekWachtrij"));
        Run(connection, QStringLiteral("DELETE FROM ZoekStand"));
        Run(connection, QStringLiteral("INSERT INTO ZoekStand (versie) VALUES (?)"), {kIndexVersion});
        if (progress)
            progress(done, total);
    });
}

}  // namespace kb
