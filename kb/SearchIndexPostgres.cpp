/*
 * Keeps and searches the word index of the problems on a PostgreSQL server, one row of tsvectors
 * per problem. A trigger on the problem table queues the id of each row whose texts change;
 * ApplyChanges and CatchUp empty that queue through Update, which reads the problem again and
 * replaces its index row. CatchUp falls back on Rebuild when the folding version or the number of
 * rows does not agree. The public operations call Ensure before they touch the index tables, and
 * the writing ones work inside a transaction.
 */
#include "kb/SearchIndexPostgres.h"

#include "kb/SearchIndexQueries.h"
#include "kb/SearchText.h"
#include "platform/dao/DaoError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kb {
namespace {

using namespace SearchIndexQueries;

// Written for the server as they stand: the engine layer's translation is for the
// program's own statements, not for a trigger function.
const char *const kObjects[] = {
    "CREATE TABLE IF NOT EXISTS \"ZoekIndex\" (\"ProbleemID\" integer PRIMARY KEY, titel tsvector NOT NULL,"
    " alles tsvector NOT NULL)",
    "CREATE INDEX IF NOT EXISTS \"ZoekIndexAlles\" ON \"ZoekIndex\" USING gin (alles)",
    "CREATE TABLE IF NOT EXISTS \"ZoekWachtrij\" (\"ProbleemID\" integer PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS \"ZoekStand\" (versie integer)",
    "CREATE OR REPLACE FUNCTION zoek_wachtrij() RETURNS trigger LANGUAGE plpgsql AS $$"
    " BEGIN"
    "  IF TG_OP <> 'INSERT' THEN"
    "   INSERT INTO \"ZoekWachtrij\" (\"ProbleemID\") VALUES (OLD.\"ProbleemID\") ON CONFLICT DO NOTHING;"
    "  END IF;"
    "  IF TG_OP <> 'DELETE' THEN"
    "   INSERT INTO \"ZoekWachtrij\" (\"ProbleemID\") VALUES (NEW.\"ProbleemID\") ON CONFLICT DO NOTHING;"
    "  END IF;"
    "  RETURN NULL;"
    " END $$",
    "CREATE OR REPLACE TRIGGER \"ZoekWachtrijVullen\" AFTER INSERT OR DELETE"
    " OR UPDATE OF \"ProbleemID\", \"Probleem\", \"Uitwerking\", \"Oplossing\""
    " ON \"Probleem\" FOR EACH ROW EXECUTE FUNCTION zoek_wachtrij()",
};

// Title matches first, then by how well the words match (the title weighs most). Ranked
// are at most the newest so many hits and the newest so many title hits. The hits are
// found once through the GIN index, whatever the planner makes of the two limits.
const QString kSearch = QStringLiteral(
    "WITH q AS (SELECT CAST(? AS tsquery) AS t),"
    " m AS MATERIALIZED (SELECT n.\"ProbleemID\" AS id, n.titel @@ q.t AS intitel"
    "  FROM \"ZoekIndex\" n, q WHERE n.alles @@ q.t),"
    " kept AS ((SELECT id FROM m ORDER BY id DESC LIMIT CAST(? AS bigint))"
    "  UNION (SELECT id FROM m WHERE intitel ORDER BY id DESC LIMIT CAST(? AS bigint)))"
    " SELECT p.\"ProbleemID\", p.\"Probleem\", a.\"ApplicatieNaam\""
    " FROM kept"
    " INNER JOIN m ON m.id = kept.id"
    " INNER JOIN \"ZoekIndex\" z ON z.\"ProbleemID\" = kept.id"
    " INNER JOIN \"Probleem\" p ON p.\"ProbleemID\" = kept.id"
    " INNER JOIN \"Applicatie\" a ON a.\"ApplicatieID\" = p.\"ApplicatieID\""
    " CROSS JOIN q"
    " ORDER BY m.intitel DESC, ts_rank(z.alles, q.t, 1) DESC, p.\"ProbleemID\""
    " LIMIT CAST(? AS bigint)");
// Every hit ranked.
const QString kSearchAll = QStringLiteral(
    "SELECT p.\"ProbleemID\", p.\"Probleem\", a.\"ApplicatieNaam\""
    " FROM \"ZoekIndex\" z"
    " INNER JOIN \"Probleem\" p ON p.\"ProbleemID\" = z.\"ProbleemID\""
    " INNER JOIN \"Applicatie\" a ON a.\"ApplicatieID\" = p.\"ApplicatieID\""
    " WHERE z.alles @@ CAST(? AS tsquery)"
    " ORDER BY z.titel @@ CAST(? AS tsquery) DESC, ts_rank(z.alles, CAST(? AS tsquery), 1) DESC, p.\"ProbleemID\""
    " LIMIT CAST(? AS bigint)");
// When more titles hold every word than are ranked, the newest of them ranked by how well
// their title matches: only title hits are listed then.
const QString kSearchTitles = QStringLiteral(
    "SELECT p.\"ProbleemID\", p.\"Probleem\", a.\"ApplicatieNaam\""
    " FROM (SELECT z.\"ProbleemID\", z.titel FROM \"ZoekIndex\" z"
    "  WHERE z.titel @@ CAST(? AS tsquery)"
    "  ORDER BY z.\"ProbleemID\" DESC LIMIT CAST(? AS bigint)) AS z"
    " INNER JOIN \"Probleem\" p ON p.\"ProbleemID\" = z.\"ProbleemID\""
    " INNER JOIN \"Applicatie\" a ON a.\"ApplicatieID\" = p.\"ApplicatieID\""
    " ORDER BY ts_rank(z.titel, CAST(? AS tsquery), 1) DESC, p.\"ProbleemID\""
    " LIMIT CAST(? AS bigint)");
// Whether more titles than so many hold every word. A title's words are all among alles,
// so the titles alone are read, never the longer texts.
const QString kCountTitles = QStringLiteral(
    "SELECT count(*) FROM (SELECT 1 FROM \"ZoekIndex\" z"
    " WHERE z.titel @@ CAST(? AS tsquery) LIMIT CAST(? AS bigint)) AS t");
const QString kReadOne = QStringLiteral(
    "SELECT \"Probleem\", \"Uitwerking\", \"Oplossing\" FROM \"Probleem\" WHERE \"ProbleemID\" = ?");
const QString kReadAll =
    QStringLiteral("SELECT \"ProbleemID\", \"Probleem\", \"Uitwerking\", \"Oplossing\" FROM \"Probleem\"");
const QString kDelete = QStringLiteral("DELETE FROM \"ZoekIndex\" WHERE \"ProbleemID\" = ?");
// The placeholders are, in order, the id, the folded elaboration and solution, and last the title,
// since the title's stands in the FROM part. The title's words go into both columns: alone in
// titel, and in alles with weight A beside the other texts with weight D. By ts_rank's default
// weights an A counts 1.0 and a D 0.1.
const QString kInsert = QStringLiteral(
    "INSERT INTO \"ZoekIndex\" (\"ProbleemID\", titel, alles)"
    " SELECT ?, t, setweight(t, 'A') || setweight(to_tsvector('simple', ?), 'D')"
    " FROM (SELECT to_tsvector('simple', ?) AS t) AS titel");

}  // namespace

// Joins the words into a tsquery that asks for all of them, the last as a prefix: print and que
// become 'print' & 'que':*. The list must not be empty, which Search sees to.
QString SearchIndexPostgres::QueryExpression(const QStringList &words)
{
    QStringList terms;
    for (int i = 0; i < words.size(); ++i) {
        QString lexeme = words.at(i);
        // Inside a quoted lexeme a backslash and a quote have a meaning of their own, so both are
        // doubled: o'b is written 'o''b'.
        lexeme.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("''"));
        QString term = QLatin1Char('\'') + lexeme + QLatin1Char('\'');
        if (i == words.size() - 1)
            term += QLatin1String(":*");
        terms << term;
    }
    return terms.join(QLatin1String(" & "));
}

void SearchIndexPostgres::EnsureObjects(dao::Database &db)
{
    // ZoekStand stands for the whole set: all objects are made in one transaction, so either none
    // of them appears or all do. The usual call ends here without a schema lock.
    if (db.Table(QStringLiteral("ZoekStand")))
        return;
    InTransaction(db, [&] {
        db.PrepareSchemaChange();
        // Another copy may have made them while this one waited for the schema lock.
        if (Scalar(db.Connection(), QStringLiteral("SELECT count(*) FROM pg_class WHERE oid = to_regclass('\"ZoekStand\"')"))
            == 0) {
            for (const char *statement : kObjects)
                Run(db.Connection(), QString::fromLatin1(statement));
        }
    });
    // Without this the test at the top would still miss ZoekStand in the catalogue as it was
    // loaded before.
    db.ReloadCatalogue();
}

namespace {

// Relies on the three search statements selecting the id, the title and the application's name in
// this order.
QVector<SearchHit> Hits(QSqlQuery query)
{
    QVector<SearchHit> hits;
    while (query.next())
        hits.append(SearchHit{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
    return hits;
}

qint64 Scalar(QSqlQuery query)
{
    return query.next() ? query.value(0).toLongLong() : -1;
}

}  // namespace

QVector<SearchHit> SearchIndexPostgres::Search(const QStringList &words, int limit, int ranked)
{
    if (words.isEmpty() || limit == 0)
        return {};
    Ensure();
    const QString expression = QueryExpression(words);
    // No limit is a null one.
    const QVariant all(QMetaType::fromType<qlonglong>());
    const QVariant most = limit < 0 ? all : QVariant(qlonglong(limit));
    // Without a limit, or without a bound on the ranking, every hit is ranked; a limit that was
    // given still cuts the list.
    if (limit < 0 || ranked <= 0)
        return Hits(Run(db_.Connection(), kSearchAll, {expression, expression, expression, most}));
    const QVariant bound = qlonglong(ranked);
    // Counting stops one past the bound: with 2000 ranked, at most 2001 titles are looked at, and
    // exactly 2000 do not count as more. The shortcut needs a limit within the bound, since the
    // title statement yields no more rows than are ranked and could not fill a longer list.
    if (limit <= ranked
        && Scalar(Run(db_.Connection(), kCountTitles, {expression, qlonglong(ranked) + 1})) > ranked)
        return Hits(Run(db_.Connection(), kSearchTitles, {expression, bound, expression, most}));
    // The two bounds are for the newest hits and the newest title hits, so an older title hit is
    // kept even when 2000 newer problems hold the words in their texts only.
    return Hits(Run(db_.Connection(), kSearch, {expression, bound, bound, most}));
}

void SearchIndexPostgres::Write(int problemId, const QString &title, const QString &elaboration,
                                const QString &solution)
{
    // The insert has no conflict clause, so an earlier row of the problem must go first. The
    // caller's transaction keeps others from seeing the problem without its row.
    Run(db_.Connection(), kDelete, {problemId});
    Run(db_.Connection(), kInsert,
        {problemId, FoldedTexts(elaboration, solution), SearchText::FoldStored(title)});
}

void SearchIndexPostgres::Update(int problemId)
{
    Ensure();
    InTransaction(db_, [&] {
        QSqlQuery row = Run(db_.Connection(), kReadOne, {problemId});
        if (row.next()) {
            const QString title = row.value(0).toString();
            const QString elaboration = row.value(1).toString();
            const QString solution = row.value(2).toString();
            // The values are copied out above, so the result can be released before the connection
            // is used for writing.
            row.finish();
            Write(problemId, title, elaboration, solution);
        } else {
            // A queued id may be that of a removed problem; its index row goes, and if there is
            // none nothing happens.
            Run(db_.Connection(), kDelete, {problemId});
        }
    });
}

void SearchIndexPostgres::Remove(int problemId)
{
    Ensure();
    InTransaction(db_, [&] { Run(db_.Connection(), kDelete, {problemId}); });
}

// Must run inside a transaction: the ids leave the queue together with the index rows they lead
// to, and a rollback puts them back.
void SearchIndexPostgres::ApplyQueue()
{
    QVector<int> changed;
    {
        // Taken out of the queue at once; rows another saver is taking are left to it, so
        // savers never wait for each other here.
        QSqlQuery queue = Run(db_.Connection(),
                              QStringLiteral("DELETE FROM \"ZoekWachtrij\" WHERE \"ProbleemID\" IN"
                                             " (SELECT \"ProbleemID\" FROM \"ZoekWachtrij\" FOR UPDATE SKIP LOCKED)"
                                             " RETURNING \"ProbleemID\""));
        while (queue.next())
            changed << queue.value(0).toInt();
    }
    for (int id : changed)
        Update(id);
}

void SearchIndexPostgres::ApplyChanges()
{
    Ensure();
    // Looks at one row at most, so the count is 0 or 1. With an empty queue nothing is written,
    // and a search needs no right beyond reading.
    if (Scalar(db_.Connection(), QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM \"ZoekWachtrij\" LIMIT 1) q"))
        == 0)
        return;
    InTransaction(db_, [&] { ApplyQueue(); });
}

bool SearchIndexPostgres::InStep()
{
    const QSqlDatabase connection = db_.Connection();
    if (Scalar(connection, QStringLiteral("SELECT max(versie) FROM \"ZoekStand\"")) != SearchText::kFoldingVersion)
        return false;
    // Compares numbers of rows only: 118 index rows for 120 problems means a rebuild. Changed
    // texts do not show here; they come in through the queue.
    return Scalar(connection, QStringLiteral("SELECT count(*) FROM \"ZoekIndex\""))
           == Scalar(connection, QStringLiteral("SELECT count(*) FROM \"Probleem\""));
}

void SearchIndexPostgres::CatchUp(const SearchProgress &progress)
{
    Ensure();
    // Most starts find the index in step and nothing queued: they then write nothing and
    // wait for no other copy's save.
    if (Scalar(db_.Connection(), QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM \"ZoekWachtrij\" LIMIT 1) q")) == 0 && InStep())
        return;
    bool inStep = false;
    InTransaction(db_, [&] {
        // The queue goes first, or new problems would look like a fault: with 100 indexed and 3
        // queued, the counts are 100 and 103 before this and 103 each after it.
        ApplyQueue();
        inStep = InStep();
    });
    if (!inStep)
        Rebuild(progress);
}

void SearchIndexPostgres::Rebuild(const SearchProgress &progress)
{
    Ensure();
    // One transaction for the whole rebuild: other sessions go on finding the old rows until it
    // commits, and a failure leaves the old index and its version in place.
    InTransaction(db_, [&] {
        const QSqlDatabase connection = db_.Connection();
        Run(connection, QStringLiteral("DELETE FROM \"ZoekIndex\""));
        const int total = int(Scalar(connection, QStringLiteral("SELECT count(*) FROM \"Probleem\"")));
        QSqlQuery insert(connection);
        if (!insert.prepare(kInsert))
            Fail(insert);
        QSqlQuery rows = Run(connection, kReadAll);
        // All texts are read and folded into memory first, so that the reading query is finished
        // before the inserts begin.
        QVector<std::tuple<int, QString, QString>> all;
        while (rows.next())
            all.append({rows.value(0).toInt(), SearchText::FoldStored(rows.value(1).toString()),
                        FoldedTexts(rows.value(2).toString(), rows.value(3).toString())});
        rows.finish();
        int done = 0;
        for (const auto &[id, title, texts] : all) {
            insert.bindValue(0, id);
            // The texts come before the title, as in the placeholders of kInsert.
            insert.bindValue(1, texts);
            insert.bindValue(2, title);
            if (!insert.exec())
                Fail(insert);
            if (++done % kProgressStep == 0 && progress)
                progress(done, total);
        }
        Run(connection, QStringLiteral("DELETE FROM \"ZoekWachtrij\""));
        // Leaves a single row with the current folding version, by which InStep accepts the index
        // at the next start.
        Run(connection, QStringLiteral("DELETE FROM \"ZoekStand\""));
        Run(connection, QStringLiteral("INSERT INTO \"ZoekStand\" (versie) VALUES (?)"), {SearchText::kFoldingVersion});
        // A closing call, also when the last rows did not fill a step or there was no problem at
        // all.
        if (progress)
            progress(done, total);
    });
}

}  // namespace kb
