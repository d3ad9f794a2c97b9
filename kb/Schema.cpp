#include "kb/Schema.h"

#include "kb/ApplicationChanges.h"
#include "kb/HistorySchema.h"
#include "platform/dao/DaoError.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>
#include <iterator>
#include <vector>
#include <vector>

namespace kb {
namespace {

// Counters stay within 1..32767: every id is held as a 16-bit value. Names and titles
// compare and sort without regard to letter case. Dates are ISO text, yes/no 0/1.
const char *const kSchema[] = {
    "CREATE TABLE Applicatie ("
    " ApplicatieID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ApplicatieID BETWEEN 1 AND 32767),"
    " ApplicatieNaam TEXT NOT NULL COLLATE NOCASE,"
    " ApplicatieDatum DATE)",
    "CREATE UNIQUE INDEX ApplicatieNaam ON Applicatie (ApplicatieNaam COLLATE NOCASE)",
    "CREATE TABLE Probleem ("
    " ProbleemID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ProbleemID BETWEEN 1 AND 32767),"
    " ApplicatieID INTEGER,"
    " Probleem TEXT NOT NULL COLLATE NOCASE,"
    " Uitwerking LONGTEXT,"
    " Oplossing LONGTEXT,"
    " Datum DATE)",
    // The problems of an application in title order, so listings need no sort.
    "CREATE INDEX ProbleemApplicatie ON Probleem (ApplicatieID, Probleem)",
    "CREATE INDEX ProbleemDatum ON Probleem (Datum)",
    "CREATE TABLE Instellingen ("
    " htmldirectory VARCHAR(255),"
    " ftpdirectory VARCHAR(255),"
    " ftp BOOLEAN,"
    " host VARCHAR(255),"
    " wachtwoord VARCHAR(255),"
    " usernaam VARCHAR(255),"
    " Verwerking DATE,"
    " paginaheader LONGTEXT,"
    " paginafooter LONGTEXT,"
    " indexheader LONGTEXT,"
    " indexfooter LONGTEXT)",
};

using dao::SchemaObject;

// One object an addition makes, and the statement that makes it. Opening asks the catalogue
// whether each object exists and runs only the statements of those that are missing, so a
// knowledge base that holds everything is opened without any schema change: no write lock
// on the file, and on a server no right beyond reading is needed.
struct Step {
    SchemaObject kind;
    const char *table;  // the table the object belongs to; a table's own name
    const char *name;   // the object's name; for a column the column
    const char *statement;
    // On PostgreSQL, run as it stands instead of the statement translated (a trigger
    // function); nullptr: the statement.
    const char *serverStatement = nullptr;
};

struct AdditionDefinition {
    Addition addition;
    bool atOpen;  // applied whenever a knowledge base is opened
    const Step *steps;
    int stepCount;
    // On a database server some additions are made by other statements than those the
    // engine layer translates (the search index by kb/SearchIndexPostgres): nothing here then.
    bool sameOnServer = true;
};

const Step kVerbinding[] = {
    {SchemaObject::Table, "Verbinding", "Verbinding",
     "CREATE TABLE IF NOT EXISTS Verbinding ("
     " modus VARCHAR(255),"
     " beveiliging VARCHAR(255),"
     " vingerafdruk VARCHAR(255))"},
    // How many logged-on sessions share a run's pages (1-8; empty in a row an older
    // program made: one, as it did).
    {SchemaObject::Column, "Verbinding", "verbindingen", "ALTER TABLE Verbinding ADD COLUMN verbindingen INTEGER"},
};

const Step kWebsite[] = {
    {SchemaObject::Table, "Website", "Website",
     "CREATE TABLE IF NOT EXISTS Website ("
     " zoeken BOOLEAN,"
     " controle BOOLEAN)"},
};

// The folded words of every problem (title apart, so that it can rank first), and the ids
// of problems that changed since. The triggers are plain SQL, so whatever writes Probleem
// (the sqlite3 shell, an older copy of the program) leaves the ids for the program to
// index at its next start; only the program folds texts and fills the index.
const Step kZoeken[] = {
    {SchemaObject::Table, "ZoekIndex", "ZoekIndex",
     "CREATE VIRTUAL TABLE IF NOT EXISTS ZoekIndex USING fts5(titel, tekst, tokenize = 'ascii', prefix = '1 2 3')"},
    {SchemaObject::Table, "ZoekWachtrij", "ZoekWachtrij",
     "CREATE TABLE IF NOT EXISTS ZoekWachtrij (ProbleemID INTEGER PRIMARY KEY)"},
    {SchemaObject::Table, "ZoekStand", "ZoekStand", "CREATE TABLE IF NOT EXISTS ZoekStand (versie INTEGER)"},
    {SchemaObject::Trigger, "Probleem", "ZoekNaInvoegen",
     "CREATE TRIGGER IF NOT EXISTS ZoekNaInvoegen AFTER INSERT ON Probleem BEGIN"
     " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (NEW.ProbleemID); END"},
    {SchemaObject::Trigger, "Probleem", "ZoekNaWijzigen",
     "CREATE TRIGGER IF NOT EXISTS ZoekNaWijzigen AFTER UPDATE OF ProbleemID, Probleem, Uitwerking, Oplossing"
     " ON Probleem BEGIN"
     " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (OLD.ProbleemID);"
     " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (NEW.ProbleemID); END"},
    {SchemaObject::Trigger, "Probleem", "ZoekNaVerwijderen",
     "CREATE TRIGGER IF NOT EXISTS ZoekNaVerwijderen AFTER DELETE ON Probleem BEGIN"
     " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (OLD.ProbleemID); END"},
};

// One row per page file (a bare name such as "qen12.html") whose problem or application
// was removed, until the page is gone from htmldirectory and, when publishing, the server.
const Step kVerwijderd[] = {
    {SchemaObject::Table, "Verwijderd", "Verwijderd",
     "CREATE TABLE IF NOT EXISTS Verwijderd ("
     " Pagina VARCHAR(255) NOT NULL PRIMARY KEY,"
     " Datum DATE)"},
};

// What an application page shows of a problem, in the page's order within an application:
// the pages are read from the index alone, without the rows and their long texts.
const Step kProbleemPagina[] = {
    {SchemaObject::Index, "Probleem", "ProbleemPagina",
     "CREATE INDEX IF NOT EXISTS ProbleemPagina ON Probleem (ApplicatieID, Probleem, Datum)"},
};

// The modern page form's settings beside zoeken and controle; geschreven is the run's own:
// the form the pages on disk were last written in, so that a change of form rewrites them.
const Step kWebsiteVorm[] = {
    {SchemaObject::Column, "Website", "vorm", "ALTER TABLE Website ADD COLUMN vorm VARCHAR(255)"},
    {SchemaObject::Column, "Website", "titel", "ALTER TABLE Website ADD COLUMN titel VARCHAR(255)"},
    {SchemaObject::Column, "Website", "kop", "ALTER TABLE Website ADD COLUMN kop LONGTEXT"},
    {SchemaObject::Column, "Website", "voet", "ALTER TABLE Website ADD COLUMN voet LONGTEXT"},
    {SchemaObject::Column, "Website", "geschreven", "ALTER TABLE Website ADD COLUMN geschreven VARCHAR(255)"},
};

// Every earlier state of every problem, and the triggers that keep it (kb/HistorySchema.h).
std::vector<Step> HistorySteps(const HistorySchema::Object *objects = HistorySchema::kObjects,
                               int count = HistorySchema::kObjectCount)
{
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        const HistorySchema::Object &object = objects[i];
        const SchemaObject kind = object.kind == HistorySchema::Object::Table   ? SchemaObject::Table
                                  : object.kind == HistorySchema::Object::Index ? SchemaObject::Index
                                                                                : SchemaObject::Trigger;
        steps.push_back(Step{kind, object.table, object.name, object.statement, object.serverStatement});
    }
    return steps;
}
const std::vector<Step> kProbleemVersie = HistorySteps();
// The applications whose pages changed since the last run (kb/ApplicationChanges.h).
const std::vector<Step> kApplicatieGewijzigd =
    HistorySteps(ApplicationChanges::kObjects, ApplicationChanges::kObjectCount);
// The images of the texts, one row per distinct image (kb/ImageStore.h). AfbeeldingSite held
// the images the site had, before Gepubliceerd recorded every file the server took; it is
// still made, since stored knowledge bases have it, but no run reads or writes it now.
const Step kAfbeelding[] = {
    {SchemaObject::Table, "Afbeelding", "Afbeelding",
     "CREATE TABLE IF NOT EXISTS Afbeelding ("
     " AfbeeldingID INTEGER PRIMARY KEY AUTOINCREMENT,"
     " Soort VARCHAR(10) NOT NULL,"
     " Breedte INTEGER,"
     " Hoogte INTEGER,"
     " Gegevens BLOB NOT NULL,"
     " Sha256 VARCHAR(64) NOT NULL,"
     " Datum DATE)"},
    {SchemaObject::Index, "Afbeelding", "AfbeeldingSha256",
     "CREATE INDEX IF NOT EXISTS AfbeeldingSha256 ON Afbeelding (Sha256)"},
    {SchemaObject::Table, "AfbeeldingSite", "AfbeeldingSite",
     "CREATE TABLE IF NOT EXISTS AfbeeldingSite ("
     " AfbeeldingID INTEGER NOT NULL PRIMARY KEY,"
     " Bestand VARCHAR(255) NOT NULL,"
     " Sha256 VARCHAR(64),"
     " Doel VARCHAR(255))"},
};

// One row per file the server confirmed under its final name, for one host and ftpdirectory
// (Doel): its size and the SHA-256 of its bytes without the credit time line, so that a page
// the server holds with the same bytes is not sent again.
const Step kGepubliceerd[] = {
    {SchemaObject::Table, "Gepubliceerd", "Gepubliceerd",
     "CREATE TABLE IF NOT EXISTS Gepubliceerd ("
     " Doel VARCHAR(255) NOT NULL,"
     " Bestand VARCHAR(255) NOT NULL,"
     " Grootte INTEGER,"
     " Sha256 VARCHAR(64),"
     " Tijd VARCHAR(32),"
     " PRIMARY KEY (Doel, Bestand))"},
};

// What the site's search index was made from, so that a run reads and writes only the rows
// of what changed: one row for the index (where it went, the keys of its word parts, the
// problems it holds as a bitmap), one per problem (its folded words, their digest now and as
// the word parts hold it; Gewijzigd 1 where the two differ), one per file in place.
const Step kZoekSite[] = {
    {SchemaObject::Table, "ZoekSite", "ZoekSite",
     "CREATE TABLE IF NOT EXISTS ZoekSite ("
     " Doel VARCHAR(255),"
     " Delen LONGTEXT,"
     " Problemen BLOB)"},
    {SchemaObject::Table, "ZoekSiteProbleem", "ZoekSiteProbleem",
     "CREATE TABLE IF NOT EXISTS ZoekSiteProbleem ("
     " ProbleemID INTEGER NOT NULL PRIMARY KEY,"
     " Stand VARCHAR(16),"
     " Basis VARCHAR(16),"
     " Gewijzigd INTEGER,"
     " Woorden BLOB,"
     " Titelwoorden BLOB)"},
    {SchemaObject::Index, "ZoekSiteProbleem", "ZoekSiteGewijzigd",
     "CREATE INDEX IF NOT EXISTS ZoekSiteGewijzigd ON ZoekSiteProbleem (Gewijzigd)"},
    {SchemaObject::Table, "ZoekSiteBestand", "ZoekSiteBestand",
     "CREATE TABLE IF NOT EXISTS ZoekSiteBestand ("
     " Bestand VARCHAR(255) NOT NULL PRIMARY KEY,"
     " Digest VARCHAR(16),"
     " Grootte INTEGER,"
     " Bron VARCHAR(16))"},
};

// In the order they were added to the program. A later addition may add a column to an
// earlier addition's table: {SchemaObject::Column, "Table", "column", "ALTER TABLE Table ADD
// COLUMN column TYPE"}; a table made new then gets the column the same way.
const AdditionDefinition kAdditions[] = {
    {Addition::Verbinding, false, kVerbinding, int(std::size(kVerbinding))},
    {Addition::Website, false, kWebsite, int(std::size(kWebsite))},
    {Addition::Zoeken, true, kZoeken, int(std::size(kZoeken)), false},
    {Addition::Verwijderd, false, kVerwijderd, int(std::size(kVerwijderd))},
    {Addition::ProbleemPagina, true, kProbleemPagina, int(std::size(kProbleemPagina))},
    {Addition::WebsiteVorm, false, kWebsiteVorm, int(std::size(kWebsiteVorm))},
    {Addition::ProbleemVersie, true, kProbleemVersie.data(), int(kProbleemVersie.size())},
    {Addition::Gepubliceerd, false, kGepubliceerd, int(std::size(kGepubliceerd))},
    {Addition::Afbeelding, false, kAfbeelding, int(std::size(kAfbeelding))},
    {Addition::ZoekSite, false, kZoekSite, int(std::size(kZoekSite))},
    {Addition::ApplicatieGewijzigd, true, kApplicatieGewijzigd.data(), int(kApplicatieGewijzigd.size())},
};

bool Exists(dao::Database &db, const Step &step)
{
    QSqlQuery query(db.Connection());
    if (!query.prepare(db.Dialect().ExistsQuery(step.kind)))
        db.Fail(QStringLiteral("De opbouw van de kennisbank kan niet worden gelezen"), query.lastError());
    query.addBindValue(QString::fromLatin1(step.table));
    query.addBindValue(QString::fromLatin1(step.name));
    if (!query.exec())
        db.Fail(QStringLiteral("De opbouw van de kennisbank kan niet worden gelezen"), query.lastError());
    return query.next();
}

void Run(dao::Database &db, const Step &step)
{
    if (db.EngineKind() != dao::Engine::Postgres || !step.serverStatement) {
        db.Execute(QString::fromLatin1(step.statement));
        return;
    }
    QSqlQuery query(db.Connection());
    if (!query.exec(QString::fromLatin1(step.serverStatement)))
        db.Fail(QStringLiteral("De kennisbank kan niet worden bijgewerkt"), query.lastError());
}

QVector<const Step *> Missing(dao::Database &db, const AdditionDefinition &definition)
{
    QVector<const Step *> missing;
    if (db.EngineKind() == dao::Engine::Postgres && !definition.sameOnServer)
        return missing;
    for (int i = 0; i < definition.stepCount; ++i)
        if (!Exists(db, definition.steps[i]))
            missing << &definition.steps[i];
    return missing;
}

QString Names(const QVector<const Step *> &steps)
{
    QStringList names;
    for (const Step *step : steps)
        names << (step->kind == SchemaObject::Column
                      ? QStringLiteral("%1.%2").arg(QString::fromLatin1(step->table), QString::fromLatin1(step->name))
                      : QString::fromLatin1(step->name));
    return names.join(QStringLiteral(", "));
}

// Who may make what is missing, for the message to a role that may not: the owner of the
// knowledge base's tables.
QString RefusalOnServer(dao::Database &db, const QVector<const Step *> &missing)
{
    QSqlQuery query(db.Connection());
    if (!query.exec(QStringLiteral("SELECT current_user, (SELECT pg_get_userbyid(c.relowner) FROM pg_class c"
                                   " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                   " WHERE n.nspname = current_schema() AND c.relname = 'Probleem')"))
        || !query.next())
        return QString();
    const QString role = query.value(0).toString();
    const QString owner = query.value(1).toString();
    if (owner.isEmpty() || owner == role)
        return QString();
    return QStringLiteral("In de database %1 ontbreekt %2. De rol '%3' mag dat niet maken; open de kennisbank "
                          "eenmaal als de eigenaar '%4', die het maakt.")
        .arg(db.Path(), Names(missing), role, owner);
}

void Apply(dao::Database &db, const AdditionDefinition &definition)
{
    QVector<const Step *> missing = Missing(db, definition);
    if (missing.isEmpty())
        return;
    const bool ownTransaction = !db.InTransaction();
    if (ownTransaction)
        db.BeginTrans();
    try {
        db.PrepareSchemaChange();
        // Another copy may have made them while this one waited for the schema lock.
        for (const Step *step : missing)
            if (!Exists(db, *step))
                Run(db, *step);
        if (ownTransaction)
            db.CommitTrans();
    } catch (const dao::DaoError &error) {
        if (ownTransaction)
            db.Rollback();
        if (db.EngineKind() == dao::Engine::Postgres && ownTransaction) {
            const QString refusal = RefusalOnServer(db, missing);
            if (!refusal.isEmpty())
                throw dao::DaoError(refusal);
        }
        throw;
    } catch (...) {
        if (ownTransaction)
            db.Rollback();
        throw;
    }
}

// An index whose triggers are missing (dropped with a problem table made anew in the sqlite3
// shell, say) missed the writes since: it is marked for a rebuild before they are made
// again. Only read otherwise, so that opening takes no write lock.
void ForgetIndexWithoutTriggers(dao::Database &db)
{
    if (db.EngineKind() == dao::Engine::Postgres || !db.Table(QStringLiteral("ZoekStand")))
        return;
    auto triggers = db.OpenRecordset(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"
        " AND name IN ('ZoekNaInvoegen', 'ZoekNaWijzigen', 'ZoekNaVerwijderen')"));
    const int found = triggers->Eof() ? 0 : triggers->Value(0).toInt();
    triggers->Close();
    if (found < 3)
        db.Execute(QStringLiteral("DELETE FROM ZoekStand"));
}

}  // namespace

void EnsureAddition(dao::Database &db, Addition addition)
{
    for (const AdditionDefinition &definition : kAdditions)
        if (definition.addition == addition)
            Apply(db, definition);
}

void EnsureOpenAdditions(dao::Database &db)
{
    ForgetIndexWithoutTriggers(db);
    for (const AdditionDefinition &definition : kAdditions)
        if (definition.atOpen)
            Apply(db, definition);
}

void EnsureAllAdditions(dao::Database &db)
{
    for (const AdditionDefinition &definition : kAdditions)
        Apply(db, definition);
}

void CreateKnowledgeBaseTables(dao::Database &db)
{
    db.BeginTrans();
    try {
        db.PrepareSchemaChange();
        // Another copy may have made them while this one waited for the schema lock.
        db.ReloadCatalogue();
        if (!db.Table(QStringLiteral("Applicatie"))) {
            for (const char *statement : kSchema)
                db.Execute(QString::fromLatin1(statement));
        }
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
    db.ReloadCatalogue();
}

void CreateEmptyKnowledgeBase(const QString &path)
{
    if (QFileInfo::exists(path))
        throw dao::DaoError(QStringLiteral("Het bestand '%1' bestaat al.").arg(path));
    const QString connection = QStringLiteral("kb-schema");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw dao::DaoError(QStringLiteral("Het bestand '%1' kan niet worden gemaakt: %2").arg(path, db.lastError().text()));
        QSqlQuery query(db);
        db.transaction();
        for (const char *statement : kSchema) {
            if (!query.exec(QString::fromLatin1(statement))) {
                const QString detail = query.lastError().databaseText();
                db.rollback();
                db.close();
                throw dao::DaoError(QStringLiteral("Het bestand '%1' kan niet worden gemaakt: %2").arg(path, detail));
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    EnsureOpenAdditions(*dao::Database::OpenDatabase(path));
}

}  // namespace kb
