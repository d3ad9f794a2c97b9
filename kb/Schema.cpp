#include "kb/Schema.h"

#include "platform/dao/DaoError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <iterator>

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

struct AdditionDefinition {
    Addition addition;
    bool atOpen;  // applied whenever a knowledge base is opened
    const char *const *statements;
    int statementCount;
    // Where a database server needs other statements than those the engine layer
    // translates (a search index, say); nullptr: the statements above.
    const char *const *serverStatements = nullptr;
    int serverStatementCount = 0;
};

const char *const kVerbinding[] = {
    "CREATE TABLE IF NOT EXISTS Verbinding ("
    " modus VARCHAR(255),"
    " beveiliging VARCHAR(255),"
    " vingerafdruk VARCHAR(255))",
};

const char *const kWebsite[] = {
    "CREATE TABLE IF NOT EXISTS Website ("
    " zoeken BOOLEAN,"
    " controle BOOLEAN)",
};

// The folded words of every problem (title apart, so that it can rank first), and the ids
// of problems that changed since. The triggers are plain SQL, so whatever writes Probleem
// (the sqlite3 shell, an older copy of the program) leaves the ids for the program to
// index at its next start; only the program folds texts and fills the index.
const char *const kZoeken[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS ZoekIndex USING fts5(titel, tekst, tokenize = 'ascii')",
    "CREATE TABLE IF NOT EXISTS ZoekWachtrij (ProbleemID INTEGER PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS ZoekStand (versie INTEGER)",
    "CREATE TRIGGER IF NOT EXISTS ZoekNaInvoegen AFTER INSERT ON Probleem BEGIN"
    " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (NEW.ProbleemID); END",
    "CREATE TRIGGER IF NOT EXISTS ZoekNaWijzigen AFTER UPDATE OF ProbleemID, Probleem, Uitwerking, Oplossing"
    " ON Probleem BEGIN"
    " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (OLD.ProbleemID);"
    " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (NEW.ProbleemID); END",
    "CREATE TRIGGER IF NOT EXISTS ZoekNaVerwijderen AFTER DELETE ON Probleem BEGIN"
    " INSERT OR IGNORE INTO ZoekWachtrij (ProbleemID) VALUES (OLD.ProbleemID); END",
};

// On a server the index is made by the server's own search index (kb/SearchIndexPostgres),
// in statements of its own that the engine layer does not translate.
const char *const kZoekenServer[] = {""};

// One row per page file (a bare name such as "qen12.html") whose problem or application
// was removed, until the page is gone from htmldirectory and, when publishing, the server.
const char *const kVerwijderd[] = {
    "CREATE TABLE IF NOT EXISTS Verwijderd ("
    " Pagina VARCHAR(255) NOT NULL PRIMARY KEY,"
    " Datum DATE)",
};

// What an application page shows of a problem, in the page's order within an application:
// the pages are read from the index alone, without the rows and their long texts.
const char *const kProbleemPagina[] = {
    "CREATE INDEX IF NOT EXISTS ProbleemPagina ON Probleem (ApplicatieID, Probleem, Datum)",
};

// The images of the texts, one row per distinct image (kb/ImageStore.h); and the images the
// site holds: written to htmldirectory and, when publishing, confirmed by the server, with
// the target they went to, so that a run writes an image only when the site lacks it.
const char *const kAfbeelding[] = {
    "CREATE TABLE IF NOT EXISTS Afbeelding ("
    " AfbeeldingID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Soort VARCHAR(10) NOT NULL,"
    " Breedte INTEGER,"
    " Hoogte INTEGER,"
    " Gegevens BLOB NOT NULL,"
    " Sha256 VARCHAR(64) NOT NULL,"
    " Datum DATE)",
    "CREATE INDEX IF NOT EXISTS AfbeeldingSha256 ON Afbeelding (Sha256)",
    "CREATE TABLE IF NOT EXISTS AfbeeldingSite ("
    " AfbeeldingID INTEGER NOT NULL PRIMARY KEY,"
    " Bestand VARCHAR(255) NOT NULL,"
    " Sha256 VARCHAR(64),"
    " Doel VARCHAR(255))",
};

// In the order they were added to the program.
const AdditionDefinition kAdditions[] = {
    {Addition::Verbinding, false, kVerbinding, int(std::size(kVerbinding))},
    {Addition::Website, false, kWebsite, int(std::size(kWebsite))},
    {Addition::Zoeken, true, kZoeken, int(std::size(kZoeken)), kZoekenServer, 0},
    {Addition::Verwijderd, false, kVerwijderd, int(std::size(kVerwijderd))},
    {Addition::ProbleemPagina, true, kProbleemPagina, int(std::size(kProbleemPagina))},
    {Addition::Afbeelding, false, kAfbeelding, int(std::size(kAfbeelding))},
};

// True when the file already holds everything the addition makes: opening then writes
// nothing and takes no write lock, whoever else is saving.
bool AlreadyInFile(dao::Database &db, const AdditionDefinition &definition)
{
    if (db.EngineKind() != dao::Engine::Sqlite)
        return false;
    static const QRegularExpression made(QStringLiteral("IF NOT EXISTS\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QSqlQuery query(db.Connection());
    if (!query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE")))
        return false;
    for (int i = 0; i < definition.statementCount; ++i) {
        const QRegularExpressionMatch match = made.match(QString::fromLatin1(definition.statements[i]));
        if (!match.hasMatch())
            return false;
        query.addBindValue(match.captured(1));
        const bool found = query.exec() && query.next();
        query.finish();
        if (!found)
            return false;
    }
    return true;
}

void Apply(dao::Database &db, const AdditionDefinition &definition)
{
    if (AlreadyInFile(db, definition))
        return;
    const bool ownTransaction = !db.InTransaction();
    if (ownTransaction)
        db.BeginTrans();
    try {
        db.PrepareSchemaChange();
        const bool server = db.EngineKind() == dao::Engine::Postgres && definition.serverStatements;
        const char *const *statements = server ? definition.serverStatements : definition.statements;
        const int count = server ? definition.serverStatementCount : definition.statementCount;
        for (int i = 0; i < count; ++i)
            db.Execute(QString::fromLatin1(statements[i]));
        if (ownTransaction)
            db.CommitTrans();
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
