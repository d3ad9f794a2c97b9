/*
 * Tracks which applications' pages are out of date: triggers add rows to ApplicatieGewijzigd, and
 * PaginaStand holds one digest. A run calls Read first and hands the same record to Forget when
 * done, so rows up to the highest number it read are dropped. Read also describes the tables and
 * triggers themselves, since changes made while one was absent went unrecorded. The entries of
 * kObjects stand in a working order: on PostgreSQL the first trigger's text also makes the
 * function the other five call.
 */
#include "kb/ApplicationChanges.h"

#include "platform/dao/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <iterator>

namespace kb::ApplicationChanges {
namespace {

// These two names serve only the lookup in TablesThere; the SQL below spells them out again, so a
// rename has to be made in both.
const QString kChanges = QStringLiteral("ApplicatieGewijzigd");
const QString kDigest = QStringLiteral("PaginaStand");

bool TablesThere(dao::Database &db)
{
    return db.Table(kChanges) && db.Table(kDigest);
}

// Has to equal the number of triggers named in Keepers and made by kObjects. With a seventh added
// there but not here, 7 == 6 fails, Keepers returns an empty string and Read leaves kept false
// each time.
const int kTriggerCount = 6;

// Each object with what the engine knows it by: a table or trigger dropped and made again
// gets another number.
QString Keepers(dao::Database &db)
{
    // Probleem and Applicatie are listed too, because dropping a table takes its triggers with it,
    // and changes go unrecorded until those are made again.
    const QString names = QStringLiteral(
        "'Probleem', 'Applicatie', 'PaginaProbleemNieuw', 'PaginaProbleemGewijzigd', 'PaginaProbleemWeg',"
        " 'PaginaApplicatieNieuw', 'PaginaApplicatieGewijzigd', 'PaginaApplicatieWeg'");
    // Both queries give a kind, a name and two numbers, so one loop serves either engine. arg
    // fills both places marked %1 in the PostgreSQL text. ORDER BY makes the same objects give the
    // same text each time.
    const QString sql =
        db.EngineKind() == dao::Engine::Postgres
            ? QStringLiteral("SELECT 'trigger', g.tgname::text, g.oid::bigint, t.oid::bigint FROM pg_trigger g"
                             " JOIN pg_class t ON t.oid = g.tgrelid JOIN pg_namespace n ON n.oid = t.relnamespace"
                             " WHERE n.nspname = current_schema() AND NOT g.tgisinternal AND g.tgname IN (%1)"
                             " UNION ALL SELECT 'table', t.relname::text, t.oid::bigint, 0 FROM pg_class t"
                             " JOIN pg_namespace n ON n.oid = t.relnamespace"
                             " WHERE n.nspname = current_schema() AND t.relkind = 'r' AND t.relname IN (%1)"
                             " ORDER BY 1, 2")
            : QStringLiteral("SELECT type, name, rowid, rootpage FROM sqlite_master WHERE name IN (%1) ORDER BY 1, 2");
    QSqlQuery query(db.Connection());
    if (!query.exec(sql.arg(names)))
        db.Fail(QStringLiteral("De opbouw van de kennisbank kan niet worden gelezen"), query.lastError());
    QStringList keepers;
    int triggers = 0;
    while (query.next()) {
        triggers += query.value(0).toString() == QLatin1String("trigger");
        keepers << QStringLiteral("%1 %2 %3 %4").arg(query.value(0).toString(), query.value(1).toString(),
                                                    query.value(2).toString(), query.value(3).toString());
    }
    // With five triggers left the rows would still form a string, though some changes are no
    // longer recorded; the count turns that into an empty answer.
    return triggers == kTriggerCount ? keepers.join(QLatin1Char(';')) : QString();
}

}  // namespace

// The argument is a string literal, joined with its neighbours into one text. The semicolon is
// part of it, so an update trigger can put the OLD and NEW records one after the other.
#define KB_RECORD(id) "INSERT INTO ApplicatieGewijzigd (ApplicatieID) VALUES (" id ");"

// An update records the application before and after: a problem moved changes both pages.
// Every update of what an application page shows counts, even one to the same value; the
// page is then made again and found the same. On PostgreSQL the function runs with its
// owner's rights, so an editor's write is recorded without a right of its own here.
const HistorySchema::Object kObjects[] = {
    {HistorySchema::Object::Table, "ApplicatieGewijzigd", "ApplicatieGewijzigd",
     "CREATE TABLE IF NOT EXISTS ApplicatieGewijzigd ("
     " WijzigingID INTEGER PRIMARY KEY AUTOINCREMENT,"
     " ApplicatieID INTEGER)",
     nullptr},
    {HistorySchema::Object::Table, "PaginaStand", "PaginaStand",
     "CREATE TABLE IF NOT EXISTS PaginaStand (Bron VARCHAR(64))", nullptr},
    {HistorySchema::Object::Trigger, "Probleem", "PaginaProbleemNieuw",
     "CREATE TRIGGER IF NOT EXISTS PaginaProbleemNieuw AFTER INSERT ON Probleem BEGIN " KB_RECORD("NEW.ApplicatieID")
     " END",
     "DO $do$ BEGIN"
     " CREATE OR REPLACE FUNCTION applicatie_gewijzigd() RETURNS trigger LANGUAGE plpgsql"
     "  SECURITY DEFINER SET search_path FROM CURRENT AS $fn$"
     " BEGIN"
     "  IF TG_OP <> 'INSERT' THEN"
     "   INSERT INTO \"ApplicatieGewijzigd\" (\"ApplicatieID\") VALUES (OLD.\"ApplicatieID\");"
     "  END IF;"
     "  IF TG_OP <> 'DELETE' THEN"
     "   INSERT INTO \"ApplicatieGewijzigd\" (\"ApplicatieID\") VALUES (NEW.\"ApplicatieID\");"
     "  END IF;"
     "  RETURN NULL;"
     " END $fn$;"
     " CREATE OR REPLACE TRIGGER \"PaginaProbleemNieuw\" AFTER INSERT ON \"Probleem\""
     "  FOR EACH ROW EXECUTE FUNCTION applicatie_gewijzigd();"
     " END $do$"},
    {HistorySchema::Object::Trigger, "Probleem", "PaginaProbleemGewijzigd",
     "CREATE TRIGGER IF NOT EXISTS PaginaProbleemGewijzigd AFTER UPDATE OF ProbleemID, ApplicatieID, Probleem, Datum"
     " ON Probleem BEGIN " KB_RECORD("OLD.ApplicatieID") " " KB_RECORD("NEW.ApplicatieID") " END",
     "CREATE OR REPLACE TRIGGER \"PaginaProbleemGewijzigd\" AFTER UPDATE OF \"ProbleemID\", \"ApplicatieID\","
     " \"Probleem\", \"Datum\" ON \"Probleem\" FOR EACH ROW EXECUTE FUNCTION applicatie_gewijzigd()"},
    {HistorySchema::Object::Trigger, "Probleem", "PaginaProbleemWeg",
     "CREATE TRIGGER IF NOT EXISTS PaginaProbleemWeg AFTER DELETE ON Probleem BEGIN " KB_RECORD("OLD.ApplicatieID")
     " END",
     "CREATE OR REPLACE TRIGGER \"PaginaProbleemWeg\" AFTER DELETE ON \"Probleem\""
     " FOR EACH ROW EXECUTE FUNCTION applicatie_gewijzigd()"},
    {HistorySchema::Object::Trigger, "Applicatie", "PaginaApplicatieNieuw",
     "CREATE TRIGGER IF NOT EXISTS PaginaApplicatieNieuw AFTER INSERT ON Applicatie BEGIN "
     KB_RECORD("NEW.ApplicatieID") " END",
     "CREATE OR REPLACE TRIGGER \"PaginaApplicatieNieuw\" AFTER INSERT ON \"Applicatie\""
     " FOR EACH ROW EXECUTE FUNCTION applicatie_gewijzigd()"},
    // Not ApplicatieDatum: a run stamps it, and only the index shows it.
    {HistorySchema::Object::Trigger, "Applicatie", "PaginaApplicatieGewijzigd",
     "CREATE TRIGGER IF NOT EXISTS PaginaApplicatieGewijzigd AFTER UPDATE OF ApplicatieID, ApplicatieNaam"
     " ON Applicatie BEGIN " KB_RECORD("OLD.ApplicatieID") " " KB_RECORD("NEW.ApplicatieID") " END",
     "CREATE OR REPLACE TRIGGER \"PaginaApplicatieGewijzigd\" AFTER UPDATE OF \"ApplicatieID\", \"ApplicatieNaam\""
     " ON \"Applicatie\" FOR EACH ROW EXECUTE FUNCTION applicatie_gewijzigd()"},
    {HistorySchema::Object::Trigger, "Applicatie", "PaginaApplicatieWeg",
     "CREATE TRIGGER IF NOT EXISTS PaginaApplicatieWeg AFTER DELETE ON Applicatie BEGIN "
     KB_RECORD("OLD.ApplicatieID") " END",
     "CREATE OR REPLACE TRIGGER \"PaginaApplicatieWeg\" AFTER DELETE ON \"Applicatie\""
     " FOR EACH ROW EXECUTE FUNCTION applicatie_gewijzigd()"},
};

const int kObjectCount = int(std::size(kObjects));

// Without the tables the record keeps its defaults: kept false, nothing changed, upTo 0. Otherwise
// the touched applications are gathered even when kept stays false.
Record Read(dao::Database &db)
{
    Record record;
    if (!TablesThere(db))
        return record;
    record.keepers = Keepers(db);
    auto digest = db.OpenRecordset(QStringLiteral("SELECT Bron FROM PaginaStand"));
    if (!digest->Eof() && !record.keepers.isEmpty()) {
        // Filled before the number of rows is known: with two rows digest holds the first one's
        // text while kept stays false, so go by kept.
        record.digest = digest->Value(0).toString();
        digest->MoveNext();
        // One row is what a run leaves; anything else was not left by a run.
        record.kept = digest->Eof() && !record.digest.isEmpty();
    }
    digest->Close();
    auto rows = db.OpenRecordset(QStringLiteral("SELECT WijzigingID, ApplicatieID FROM ApplicatieGewijzigd"));
    // Needs no ORDER BY, and repeats fold together in the set: rows (7, 3), (8, 3) and (9, 5) give
    // upTo 9 and changed {3, 5}.
    for (; !rows->Eof(); rows->MoveNext()) {
        record.upTo = std::max(record.upTo, rows->Value(0).toLongLong());
        record.changed.insert(rows->Value(1).toInt());
    }
    rows->Close();
    return record;
}

void Forget(dao::Database &db, const Record &record, const QString &digest)
{
    if (!TablesThere(db))
        return;
    // The three steps belong together: with the rows deleted but the new digest not stored, the
    // next run would meet an old digest and no trace of the changes.
    dao::InTransaction(db, [&] {
        // With upTo 9 a row numbered 10 stays. On SQLite, AUTOINCREMENT does not hand out a used
        // number again, even once the table is empty.
        db.Execute(QStringLiteral("DELETE FROM ApplicatieGewijzigd WHERE WijzigingID <= ?"), {record.upTo});
        // Emptied before the insert, because Read accepts only a single row.
        db.Execute(QStringLiteral("DELETE FROM PaginaStand"));
        db.Execute(QStringLiteral("INSERT INTO PaginaStand (Bron) VALUES (?)"), {digest});
    });
}

}  // namespace kb::ApplicationChanges
