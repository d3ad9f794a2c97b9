/*
 * Defines the tables, indexes and triggers that keep earlier states of problems inside the
 * database, so that writes from outside the program are kept too. The triggers run after a change,
 * copy the old state into ProbleemVersie and take Door from VersieBezig, where the program leaves
 * its mark. Each entry gives the SQLite text first; the triggers have a PostgreSQL text after it.
 * The macros hold what the trigger texts share, and a column added to a list needs its value at
 * the same place.
 */
#include "kb/HistorySchema.h"

#include <iterator>

namespace kb::HistorySchema {
namespace {

// The state before the change, with the application's name as it then was. On PostgreSQL
// the functions run with their owner's rights, so an editor's outside write is kept without
// a right of its own on ProbleemVersie.
#define KB_VERSION_COLUMNS "ProbleemID, ApplicatieID, ApplicatieNaam, Probleem, Uitwerking, Oplossing, Tijd, Door, Handeling"
// Local time in 19 characters, the width of Tijd. PG_NOW has to give the same form, as
// kb/History.cpp reads the text alike from either engine.
#define KB_NOW "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')"
// Fills the first eight of the nine columns; the trigger adds Handeling. The name is looked up
// when the trigger runs, so with the application already deleted it becomes NULL: it is kept only
// if the problems are deleted first.
#define KB_OLD_STATE                                                                                        \
    "OLD.ProbleemID, OLD.ApplicatieID, (SELECT ApplicatieNaam FROM Applicatie WHERE ApplicatieID = OLD.ApplicatieID)," \
    " OLD.Probleem, OLD.Uitwerking, OLD.Oplossing, " KB_NOW ", coalesce((SELECT Door FROM VersieBezig), '')"

// Quoted, because PostgreSQL folds a bare name to lower case and would not find these columns.
#define PG_VERSION_COLUMNS                                                                                   \
    "\"ProbleemID\", \"ApplicatieID\", \"ApplicatieNaam\", \"Probleem\", \"Uitwerking\", \"Oplossing\", \"Tijd\"," \
    " \"Door\", \"Handeling\""
// localtimestamp stands still during a transaction, so versions written in one transaction share a
// time and only VersieID tells their order.
#define PG_NOW "to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')"
// PostgreSQL refuses a subquery used as a value when it gives more than one row, hence LIMIT 1;
// SQLite takes the first row by itself.
#define PG_DOOR "coalesce((SELECT \"Door\" FROM \"VersieBezig\" LIMIT 1), '')"

}  // namespace

// Order counts: on PostgreSQL VersieNaWijzigen makes the function that VersieNaVerwijderen calls.
// Old and new are compared with IS NOT or IS DISTINCT FROM, since <> gives NULL when one side is
// NULL and the change would be missed. A removal is stored as 'verwijderd' whatever VersieBezig
// says, and RemovedItems searches for that word. The rename trigger runs when Applicatie already
// has the new name, so it takes the old one from OLD: renaming an application with three problems
// leaves three versions.
const Object kObjects[] = {
    {Object::Table, "ProbleemVersie", "ProbleemVersie",
     "CREATE TABLE IF NOT EXISTS ProbleemVersie ("
     " VersieID INTEGER PRIMARY KEY AUTOINCREMENT,"
     " ProbleemID INTEGER NOT NULL,"
     " ApplicatieID INTEGER,"
     " ApplicatieNaam VARCHAR(255),"
     " Probleem LONGTEXT,"
     " Uitwerking LONGTEXT,"
     " Oplossing LONGTEXT,"
     " Tijd VARCHAR(19),"
     " Door VARCHAR(255),"
     " Handeling VARCHAR(20))",
     nullptr},
    {Object::Index, "ProbleemVersie", "ProbleemVersieProbleem",
     "CREATE INDEX IF NOT EXISTS ProbleemVersieProbleem ON ProbleemVersie (ProbleemID, VersieID)", nullptr},
    // The removal list looks up removals among many more saves.
    {Object::Index, "ProbleemVersie", "ProbleemVersieHandeling",
     "CREATE INDEX IF NOT EXISTS ProbleemVersieHandeling ON ProbleemVersie (Handeling, ProbleemID)", nullptr},
    {Object::Table, "VersieBezig", "VersieBezig",
     "CREATE TABLE IF NOT EXISTS VersieBezig (Door VARCHAR(255), Handeling VARCHAR(20))", nullptr},
    // Only a change of what a page or the history shows counts: a save that changes nothing
    // but the date keeps nothing.
    {Object::Trigger, "Probleem", "VersieNaWijzigen",
     "CREATE TRIGGER IF NOT EXISTS VersieNaWijzigen AFTER UPDATE OF ApplicatieID, Probleem, Uitwerking, Oplossing"
     " ON Probleem WHEN OLD.ApplicatieID IS NOT NEW.ApplicatieID OR OLD.Probleem IS NOT NEW.Probleem"
     " OR OLD.Uitwerking IS NOT NEW.Uitwerking OR OLD.Oplossing IS NOT NEW.Oplossing BEGIN"
     " INSERT INTO ProbleemVersie (" KB_VERSION_COLUMNS ") VALUES (" KB_OLD_STATE ","
     " coalesce((SELECT Handeling FROM VersieBezig), 'bewaard')); END",
     "DO $do$ BEGIN"
     " CREATE OR REPLACE FUNCTION probleem_versie() RETURNS trigger LANGUAGE plpgsql"
     "  SECURITY DEFINER SET search_path FROM CURRENT AS $fn$"
     " BEGIN"
     "  IF TG_OP = 'UPDATE' AND OLD.\"ApplicatieID\" IS NOT DISTINCT FROM NEW.\"ApplicatieID\""
     "   AND OLD.\"Probleem\" IS NOT DISTINCT FROM NEW.\"Probleem\""
     "   AND OLD.\"Uitwerking\" IS NOT DISTINCT FROM NEW.\"Uitwerking\""
     "   AND OLD.\"Oplossing\" IS NOT DISTINCT FROM NEW.\"Oplossing\" THEN"
     "   RETURN NULL;"
     "  END IF;"
     "  INSERT INTO \"ProbleemVersie\" (" PG_VERSION_COLUMNS ") VALUES (OLD.\"ProbleemID\", OLD.\"ApplicatieID\","
     "   (SELECT \"ApplicatieNaam\" FROM \"Applicatie\" WHERE \"ApplicatieID\" = OLD.\"ApplicatieID\"),"
     "   OLD.\"Probleem\", OLD.\"Uitwerking\", OLD.\"Oplossing\", " PG_NOW ", " PG_DOOR ","
     "   CASE WHEN TG_OP = 'DELETE' THEN 'verwijderd'"
     "    ELSE coalesce((SELECT \"Handeling\" FROM \"VersieBezig\" LIMIT 1), 'bewaard') END);"
     "  RETURN NULL;"
     " END $fn$;"
     " CREATE OR REPLACE TRIGGER \"VersieNaWijzigen\" AFTER UPDATE OF \"ApplicatieID\", \"Probleem\", \"Uitwerking\","
     "  \"Oplossing\" ON \"Probleem\" FOR EACH ROW EXECUTE FUNCTION probleem_versie();"
     " END $do$"},
    {Object::Trigger, "Probleem", "VersieNaVerwijderen",
     "CREATE TRIGGER IF NOT EXISTS VersieNaVerwijderen AFTER DELETE ON Probleem BEGIN"
     " INSERT INTO ProbleemVersie (" KB_VERSION_COLUMNS ") VALUES (" KB_OLD_STATE ", 'verwijderd'); END",
     "CREATE OR REPLACE TRIGGER \"VersieNaVerwijderen\" AFTER DELETE ON \"Probleem\" FOR EACH ROW"
     " EXECUTE FUNCTION probleem_versie()"},
    // A renamed application changes every page of its problems.
    {Object::Trigger, "Applicatie", "VersieNaHernoemen",
     "CREATE TRIGGER IF NOT EXISTS VersieNaHernoemen AFTER UPDATE OF ApplicatieNaam ON Applicatie"
     " WHEN OLD.ApplicatieNaam IS NOT NEW.ApplicatieNaam BEGIN"
     " INSERT INTO ProbleemVersie (" KB_VERSION_COLUMNS ") SELECT ProbleemID, ApplicatieID, OLD.ApplicatieNaam,"
     " Probleem, Uitwerking, Oplossing, " KB_NOW ", coalesce((SELECT Door FROM VersieBezig), ''), 'hernoemd'"
     " FROM Probleem WHERE ApplicatieID = OLD.ApplicatieID; END",
     "DO $do$ BEGIN"
     " CREATE OR REPLACE FUNCTION applicatie_versie() RETURNS trigger LANGUAGE plpgsql"
     "  SECURITY DEFINER SET search_path FROM CURRENT AS $fn$"
     " BEGIN"
     "  IF OLD.\"ApplicatieNaam\" IS DISTINCT FROM NEW.\"ApplicatieNaam\" THEN"
     "   INSERT INTO \"ProbleemVersie\" (" PG_VERSION_COLUMNS ") SELECT \"ProbleemID\", \"ApplicatieID\","
     "    OLD.\"ApplicatieNaam\", \"Probleem\", \"Uitwerking\", \"Oplossing\", " PG_NOW ", " PG_DOOR ", 'hernoemd'"
     "    FROM \"Probleem\" WHERE \"ApplicatieID\" = OLD.\"ApplicatieID\";"
     "  END IF;"
     "  RETURN NULL;"
     " END $fn$;"
     " CREATE OR REPLACE TRIGGER \"VersieNaHernoemen\" AFTER UPDATE OF \"ApplicatieNaam\" ON \"Applicatie\""
     "  FOR EACH ROW EXECUTE FUNCTION applicatie_versie();"
     " END $do$"},
};

// Taken from the array itself, so an added entry is counted without a change here.
const int kObjectCount = int(std::size(kObjects));

}  // namespace kb::HistorySchema
