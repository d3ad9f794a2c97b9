/*
 * Copies a whole knowledge base, between files and servers in either direction, into a target that
 * has no rows yet. Both sides are opened and the target is checked first; then all rows, counters
 * and the search index are written in one transaction, so a failure halfway leaves no partial
 * copy. Tables and columns are matched by name through the two catalogues, and what only the
 * source has is left out. The file or tables that OpenTarget makes come before that transaction
 * and are not undone by its rollback.
 */
#include "kb/KnowledgeBaseCopy.h"

#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "kb/SearchIndex.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ServerAddress.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace kb {
namespace {

std::unique_ptr<dao::Database> OpenSource(const QString &from)
{
    // Checked here so that a mistyped path gives this plain sentence. It also stops an empty path,
    // which OpenKnowledgeBase would take for the file beside the program.
    if (!dao::IsServerUrl(from) && !QFileInfo::exists(from))
        throw dao::DaoError(QStringLiteral("Het bestand '%1' is niet gevonden.").arg(from));
    return OpenKnowledgeBase(QString(), from);
}

std::unique_ptr<dao::Database> OpenTarget(const QString &to)
{
    if (!dao::IsServerUrl(to) && !QFileInfo::exists(to))
        CreateEmptyKnowledgeBase(to);
    // By now a file exists, new or old, so both kinds of target open the same way. All additions
    // are then made at once, because a table the target lacks would be skipped in the copy.
    auto target = OpenKnowledgeBase(QString(), to);
    EnsureAllAdditions(*target);
    return target;
}

// The search index is made of the tables, in each engine's own form: the target builds
// its own instead of taking the source's.
bool IsSearchIndex(const QString &table)
{
    // The prefix is the whole test: a new table whose name begins with Zoek is not copied, and its
    // rows do not count when the target is checked for being empty.
    return table.startsWith(QLatin1String("Zoek"), Qt::CaseInsensitive);
}

// The three tables of the knowledge base first, then the additions by name.
QStringList TablesInOrder(const dao::Database &db)
{
    QStringList names;
    for (const dao::TableInfo &table : db.Tables())
        if (!IsSearchIndex(table.name))
            names << table.name;
    static const QStringList first{QStringLiteral("Applicatie"), QStringLiteral("Probleem"), QStringLiteral("Instellingen")};
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // A table not in the list has index -1, which counts as 99 and so comes after the three:
        // Probleem (1) goes before Afbeelding (99). Two additions have equal indexes and fall
        // through to the comparison by name.
        const int ia = first.indexOf(a), ib = first.indexOf(b);
        if (ia != ib)
            return (ia < 0 ? 99 : ia) < (ib < 0 ? 99 : ib);
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

qint64 RowCount(dao::Database &db, const dao::TableInfo &table)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT count(*) FROM ") + dao::QuoteIdentifier(table.name));
    const qint64 n = rs->Eof() ? 0 : rs->Fields(0).Value().toLongLong();
    rs->Close();
    return n;
}

// Where the counter stands: what it last gave out, and never below the highest id (a file
// written by another program may keep no counter of its own).
qint64 Counter(dao::Database &db, const dao::TableInfo &table)
{
    qint64 counter = 0;
    QSqlQuery query(db.Connection());
    // A failing query is no error here: the counter stays 0 and the highest id below decides.
    if (query.exec(db.Dialect().CounterQuery(table)) && query.next())
        counter = query.value(0).toLongLong();
    auto highest = db.OpenRecordset(QStringLiteral("SELECT max(%1) FROM %2")
                                        .arg(dao::QuoteIdentifier(table.counterColumn), dao::QuoteIdentifier(table.name)));
    // With ids up to 40 left and a counter at 45, the result is 45, so the ids of the removed rows
    // 41 to 45 are not given out again. Without a counter it is 40, and for an empty table, where
    // max is NULL, it is 0.
    if (!highest->Eof())
        counter = std::max(counter, highest->Fields(0).Value().toLongLong());
    highest->Close();
    return counter;
}

void SetCounter(dao::Database &db, const dao::TableInfo &table, qint64 value)
{
    // A file without AUTOINCREMENT tables keeps no counters: its next id follows the highest.
    if (db.EngineKind() == dao::Engine::Sqlite) {
        // SQLite makes the table sqlite_sequence together with the first AUTOINCREMENT table, so
        // its absence means there is nothing to set.
        auto sequence = db.OpenRecordset(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"));
        const bool kept = !sequence->Eof() && sequence->Fields(0).Value().toInt() > 0;
        sequence->Close();
        if (!kept)
            return;
    }
    for (const QString &statement : db.Dialect().SetCounterStatements(table, value)) {
        QSqlQuery query(db.Connection());
        if (!query.exec(statement))
            db.Fail(QStringLiteral("De teller van tabel %1 kan niet worden gezet").arg(table.name), query.lastError());
    }
}

// Copies the rows of one table over the columns both sides have. Returns the row count.
qint64 CopyTable(dao::Database &source, const dao::TableInfo &from, dao::Database &target, const dao::TableInfo &to)
{
    // names, targetColumns and sourceNames run in step: the same position means the same column in
    // the INSERT, the conversion and the SELECT. A column only the source has is dropped; one only
    // the target has is left to its default.
    QStringList names;
    QVector<dao::ColumnInfo> targetColumns;
    for (const dao::ColumnInfo &column : from.columns)
        for (const dao::ColumnInfo &other : to.columns)
            if (other.name.compare(column.name, Qt::CaseInsensitive) == 0) {
                names << dao::QuoteIdentifier(other.name);
                targetColumns << other;
            }
    if (names.isEmpty())
        return 0;
    // The source's own spelling is looked up again because quoted names are case-sensitive in
    // PostgreSQL: a column can be probleem on one side and Probleem on the other.
    QStringList sourceNames;
    for (const dao::ColumnInfo &column : targetColumns)
        for (const dao::ColumnInfo &own : from.columns)
            if (own.name.compare(column.name, Qt::CaseInsensitive) == 0)
                sourceNames << dao::QuoteIdentifier(own.name);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(dao::QuoteIdentifier(to.name), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    // With a counter column the rows go over in the order of their ids; without one the order is
    // the engine's.
    QString select = QStringLiteral("SELECT %1 FROM %2").arg(sourceNames.join(QLatin1String(", ")), dao::QuoteIdentifier(from.name));
    if (!from.counterColumn.isEmpty())
        select += QStringLiteral(" ORDER BY ") + dao::QuoteIdentifier(from.counterColumn);
    auto rows = source.OpenRecordset(select);
    qint64 count = 0;
    QVariantList values;
    for (; !rows->Eof(); rows->MoveNext()) {
        values.clear();
        // Each value is converted for the column that receives it, not the one it came from, as
        // the two engines may store the same column differently.
        for (int i = 0; i < targetColumns.size(); ++i)
            values << dao::ToStored(targetColumns[i], rows->Fields(i).Value());
        target.Execute(insert, values);
        ++count;
    }
    rows->Close();
    return count;
}

}  // namespace

Result<QString> CopyKnowledgeBase(const QString &from, const QString &to)
{
    // Declared outside the try blocks because the copy, the rollback and the summary below all
    // need both connections.
    std::unique_ptr<dao::Database> source;
    std::unique_ptr<dao::Database> target;
    try {
        source = OpenSource(from);
        target = OpenTarget(to);
        // Every table but the search index must be empty, additions included, since the copy
        // empties each table before filling it. This also refuses a source with rows that is given
        // as its own target.
        for (const dao::TableInfo &table : target->Tables())
            if (!IsSearchIndex(table.name) && RowCount(*target, table) > 0)
                return Failure{QStringLiteral("%1 bevat al een kennisbank (de tabel %2 heeft rijen); er is niets gekopieerd.")
                                   .arg(target->Path(), table.name)};
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }

    QStringList copied;
    QStringList skipped;
    try {
        target->BeginTrans();
        // The order matters for the DELETE below: a table that triggers write to must come after
        // the tables whose changes set them off, otherwise their rows would be left among the
        // copied ones.
        for (const QString &name : TablesInOrder(*source)) {
            // From here to the end of the loop, from and to are the two table descriptions and
            // hide the parameters of the same names.
            const dao::TableInfo *from = source->Table(name);
            const dao::TableInfo *to = target->Table(name);
            if (!to) {
                skipped << name;
                continue;
            }
            // What the target's triggers wrote while the tables before were copied (the
            // applications changed) gives way to the source's own rows.
            target->Execute(QStringLiteral("DELETE FROM ") + dao::QuoteIdentifier(to->name));
            const qint64 rows = CopyTable(*source, *from, *target, *to);
            copied << QStringLiteral("%1 %2").arg(to->name).arg(rows);
            // Set after the rows are in. PostgreSQL does not move a sequence when ids are given
            // explicitly, so without this the first new row could get an id already in use.
            if (!from->counterColumn.isEmpty() && !to->counterColumn.isEmpty())
                SetCounter(*target, *to, Counter(*source, *from));
        }
        // The index is built from the copied rows, so it comes after the last table, and inside
        // the transaction, so that the rows are not committed without it.
        OpenSearchIndex(*target)->Rebuild();
        target->CommitTrans();
    } catch (const dao::DaoError &error) {
        target->Rollback();
        return Failure{QStringLiteral("Er is niets gekopieerd naar %1: %2").arg(target->Path(), error.Message())};
    }
    QString summary = QStringLiteral("Gekopieerd van %1 naar %2 (rijen per tabel): %3.")
                          .arg(source->Path(), target->Path(), copied.join(QLatin1String(", ")));
    // Tables left out do not make the copy fail, so this sentence is the only sign the user gets
    // of them.
    if (!skipped.isEmpty())
        summary += QStringLiteral(" Niet gekopieerd, het doel kent ze niet: %1.").arg(skipped.join(QLatin1String(", ")));
    return summary;
}

}  // namespace kb
