/*
 * Keeps what the last search index was made from in three tables: a header row, a row per problem
 * and a row per file. Prepare comes first, because the other methods name the tables without
 * looking whether they exist. Problem rows are then gathered into a map that the caller owns, and
 * Write puts header, problems and files back in one transaction. Digests travel as hexadecimal
 * text, with null for none, and a changed row is deleted and inserted again rather than updated.
 */
#include "kb/SiteSearchRecord.h"

#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/Transaction.h"

#include <QSet>
#include <QVariantList>

namespace kb {
namespace {

// Rows per statement: a first build writes every problem, which on a server is one round
// trip per statement.
constexpr int kRowsPerStatement = 64;
// With more wanted ids than this, ReadProblems scans the table once; exactly 2048 still go as
// eight statements of 256.
constexpr int kReadOneByOne = 2048;

// Placeholders(2, 3) gives "(?, ?, ?), (?, ?, ?)".
QString Placeholders(int rows, int columns)
{
    QString row = QStringLiteral("(");
    for (int c = 0; c < columns; ++c)
        row += c ? QStringLiteral(", ?") : QStringLiteral("?");
    row += QLatin1Char(')');
    QStringList all;
    for (int r = 0; r < rows; ++r)
        all << row;
    return all.join(QStringLiteral(", "));
}

// Runs prefix + "(?, ...), (?, ...)" over rows, kRowsPerStatement at a time.
void InsertRows(dao::Database &db, const QString &prefix, int columns, const QVector<QVariantList> &rows)
{
    // 150 rows go as 64, 64 and 22. Without rows no statement runs, so VALUES is never left with
    // nothing after it.
    for (qsizetype start = 0; start < rows.size(); start += kRowsPerStatement) {
        const int count = int(std::min<qsizetype>(kRowsPerStatement, rows.size() - start));
        // Adding a list to a list adds its elements, so the values lie flat, row after row, in the
        // order of the marks.
        QVariantList values;
        for (int i = 0; i < count; ++i)
            values += rows.at(start + i);
        db.Execute(prefix + Placeholders(count, columns), values);
    }
}

// The prefix ends with the column name, and the IN list is added here. A key that has no row
// matches nothing, so keys of new rows may be among them.
void DeleteRows(dao::Database &db, const QString &prefix, const QVariantList &keys)
{
    for (qsizetype start = 0; start < keys.size(); start += kRowsPerStatement) {
        const QVariantList part = keys.mid(start, kRowsPerStatement);
        QStringList marks;
        for (qsizetype i = 0; i < part.size(); ++i)
            marks << QStringLiteral("?");
        db.Execute(prefix + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), part);
    }
}

// None becomes a null, which DigestValue reads back as none. A digest of 0 is a value like the
// others and is written as sixteen zeros.
QVariant DigestOrNull(const std::optional<quint64> &digest)
{
    return digest ? QVariant(QString::fromLatin1(SiteSearchRecord::DigestText(*digest))) : QVariant(QMetaType(QMetaType::QString));
}

}  // namespace

// Pads to a fixed width: 255 becomes "00000000000000ff". A 64-bit number needs at most 16 digits,
// so nothing is cut off.
QByteArray SiteSearchRecord::DigestText(quint64 digest)
{
    return QByteArray::number(digest, 16).rightJustified(16, '0');
}

// Gives none for null, and also for text that is not a hexadecimal number or does not fit in 64
// bits.
std::optional<quint64> SiteSearchRecord::DigestValue(const QVariant &text)
{
    if (text.isNull())
        return std::nullopt;
    bool ok = false;
    const quint64 digest = text.toString().toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(digest) : std::nullopt;
}

bool SiteSearchRecord::Prepare()
{
    // Known to the catalogue: nothing to ask the engine.
    if (db_.Table(QStringLiteral("ZoekSite")) && db_.Table(QStringLiteral("ZoekSiteProbleem"))
        && db_.Table(QStringLiteral("ZoekSiteBestand")))
        return true;
    // On a server the owner makes them when opening; a refused statement would end the
    // transaction of the run that asks.
    if (db_.EngineKind() == dao::Engine::Postgres)
        return false;
    // Failing to make the tables is an answer here, not an error: a DaoError ends as false.
    try {
        EnsureAddition(db_, Addition::ZoekSite);
        return true;
    } catch (const dao::DaoError &) {
        return false;
    }
}

// None when the table is empty. Write clears the table before it inserts, so there is one row to
// read.
std::optional<SiteSearchHeader> SiteSearchRecord::ReadHeader()
{
    auto rs = db_.OpenRecordset(QStringLiteral("SELECT Doel, Delen, Problemen FROM ZoekSite"));
    if (rs->Eof()) {
        rs->Close();
        return std::nullopt;
    }
    SiteSearchHeader header;
    header.doel = rs->Value(0).toString();
    // The keys are stored joined by line feeds, so a key cannot hold one itself. Splitting an
    // empty text would give a list with one empty key, hence the test.
    const QString keys = rs->Value(1).toString();
    if (!keys.isEmpty())
        header.keys = keys.split(QLatin1Char('\n'));
    header.problems = rs->Value(2).toByteArray();
    rs->Close();
    return header;
}

QMap<QString, SiteSearchFile> SiteSearchRecord::ReadFiles()
{
    QMap<QString, SiteSearchFile> files;
    auto rs = db_.OpenRecordset(QStringLiteral("SELECT Bestand, Digest, Grootte, Bron FROM ZoekSiteBestand"));
    for (; !rs->Eof(); rs->MoveNext()) {
        SiteSearchFile file;
        // SiteSearchFile has no "none": a null digest or source is read as 0.
        file.digest = DigestValue(rs->Value(1)).value_or(0);
        file.size = rs->Value(2).toLongLong();
        file.source = DigestValue(rs->Value(3)).value_or(0);
        files.insert(rs->Value(0).toString(), file);
    }
    rs->Close();
    return files;
}

// Reads by position, so the SELECTs that feed it must keep the order ProbleemID, Stand, Basis,
// Woorden, Titelwoorden. Without words only the first three columns exist. An entry already in the
// map gets new digests but keeps the words it had.
void SiteSearchRecord::Take(dao::Recordset &rs, bool words, SiteSearchProblems &into)
{
    SiteSearchProblem &problem = into[rs.Value(0).toInt()];
    problem.stand = DigestValue(rs.Value(1));
    problem.basis = DigestValue(rs.Value(2));
    if (words) {
        problem.hasWords = true;
        problem.words = rs.Value(3).toByteArray();
        problem.titleWords = rs.Value(4).toByteArray();
    }
}

// Relies on the Gewijzigd flag that Write stores from Changed(). The rows come with their words,
// so a later ReadProblems on the same map skips them.
void SiteSearchRecord::ReadChanged(SiteSearchProblems &into)
{
    auto rs = db_.OpenRecordset(QStringLiteral(
        "SELECT ProbleemID, Stand, Basis, Woorden, Titelwoorden FROM ZoekSiteProbleem WHERE Gewijzigd = 1"));
    for (; !rs->Eof(); rs->MoveNext())
        Take(*rs, true, into);
    rs->Close();
}

void SiteSearchRecord::ReadProblems(const QVector<int> &ids, bool words, SiteSearchProblems &into)
{
    QVariantList wanted;
    for (int id : ids) {
        const auto found = into.find(id);
        // An entry that is there without words is read again only when words are asked for. An id
        // without a row adds no entry.
        if (found == into.end() || (words && !found->second.hasWords))
            wanted << id;
    }
    const QString columns = words ? QStringLiteral("ProbleemID, Stand, Basis, Woorden, Titelwoorden")
                                  : QStringLiteral("ProbleemID, Stand, Basis");
    if (wanted.size() > kReadOneByOne) {
        // Most of the rows: one pass beats a statement per few hundred.
        QSet<int> set;
        for (const QVariant &id : wanted)
            set.insert(id.toInt());
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT %1 FROM ZoekSiteProbleem").arg(columns));
        for (; !rs->Eof(); rs->MoveNext())
            if (set.contains(rs->Value(0).toInt()))
                Take(*rs, words, into);
        rs->Close();
        return;
    }
    // 600 ids go as 256, 256 and 88.
    for (qsizetype start = 0; start < wanted.size(); start += 256) {
        const QVariantList part = wanted.mid(start, 256);
        QStringList marks;
        for (qsizetype i = 0; i < part.size(); ++i)
            marks << QStringLiteral("?");
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT %1 FROM ZoekSiteProbleem WHERE ProbleemID IN (%2)")
                                        .arg(columns, marks.join(QStringLiteral(", "))),
                                    part);
        for (; !rs->Eof(); rs->MoveNext())
            Take(*rs, words, into);
        rs->Close();
    }
}

void SiteSearchRecord::Write(const SiteSearchHeader &header,
                             const std::map<int, std::optional<SiteSearchProblem>> &problems,
                             const QMap<QString, std::optional<SiteSearchFile>> &files, bool replaceProblems,
                             bool replaceFiles)
{
    dao::InTransaction(db_, [&] {
        if (replaceProblems)
            db_.Execute(QStringLiteral("DELETE FROM ZoekSiteProbleem"));
        if (replaceFiles)
            db_.Execute(QStringLiteral("DELETE FROM ZoekSiteBestand"));
        // The header is replaced on every call, whatever the two replace flags say.
        db_.Execute(QStringLiteral("DELETE FROM ZoekSite"));
        db_.Execute(QStringLiteral("INSERT INTO ZoekSite (Doel, Delen, Problemen) VALUES (?, ?, ?)"),
                    {header.doel, header.keys.join(QLatin1Char('\n')), header.problems});

        // Every id given is deleted, also those that get a new row, or the insert would add a
        // second row for the same problem. With 3 holding a problem and 7 holding none, 3 and 7
        // are deleted and 3 is inserted.
        QVariantList gone;
        QVector<QVariantList> rows;
        for (const auto &[id, problem] : problems) {
            gone << id;
            if (!problem)
                continue;
            // The values follow the column order of the INSERT below. Gewijzigd is 1 or null,
            // never 0, and a problem that is gone keeps no words. hasWords is not looked at, so a
            // problem with a stand must arrive with its words read or set.
            rows.append({id, DigestOrNull(problem->stand), DigestOrNull(problem->basis),
                         problem->Changed() ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)),
                         problem->stand ? QVariant(problem->words) : QVariant(QMetaType(QMetaType::QByteArray)),
                         problem->stand ? QVariant(problem->titleWords) : QVariant(QMetaType(QMetaType::QByteArray))});
        }
        if (!replaceProblems)
            DeleteRows(db_, QStringLiteral("DELETE FROM ZoekSiteProbleem WHERE ProbleemID"), gone);
        InsertRows(db_,
                   QStringLiteral("INSERT INTO ZoekSiteProbleem (ProbleemID, Stand, Basis, Gewijzigd, Woorden, "
                                  "Titelwoorden) VALUES "),
                   6, rows);

        QVariantList goneFiles;
        QVector<QVariantList> fileRows;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            goneFiles << it.key();
            if (!it.value())
                continue;
            const SiteSearchFile &file = *it.value();
            // A source of 0 means none and is stored as null, which ReadFiles turns back into 0;
            // the digest is written even when it is 0.
            fileRows.append({it.key(), QString::fromLatin1(DigestText(file.digest)), file.size,
                             file.source ? QVariant(QString::fromLatin1(DigestText(file.source)))
                                         : QVariant(QMetaType(QMetaType::QString))});
        }
        if (!replaceFiles)
            DeleteRows(db_, QStringLiteral("DELETE FROM ZoekSiteBestand WHERE Bestand"), goneFiles);
        InsertRows(db_, QStringLiteral("INSERT INTO ZoekSiteBestand (Bestand, Digest, Grootte, Bron) VALUES "), 4,
                   fileRows);
    });
}

}  // namespace kb
