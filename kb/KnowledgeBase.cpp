/*
 * Opens the knowledge base, from a file or a PostgreSQL server, and hands it over only after
 * checking that its three tables are there. Each way in follows the same order: open, check the
 * tables, then add what the program has added since. A file must also be writable before it is
 * opened, except for a caller that only reads. Failures to open travel as dao::DaoError; MayWrite,
 * which works on a connection already open, turns a refusal into a sentence for the user.
 */
#include "kb/KnowledgeBase.h"

#include "kb/Schema.h"
#include "kb/SearchIndexPostgres.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ServerAddress.h"
#include "util/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace kb {
namespace {

// The knowledge base must be writable, and so must its directory, where the engine keeps
// its journal while a save goes on; otherwise the first save would fail. Asked of the
// system itself, so that a read-only mount or an immutable file counts for root too.
void CheckWritable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;  // the engine says it is missing
    // Reading is asked for as well as writing, and errno holds the reason only until the next
    // system call, so it belongs directly with this check.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
        throw dao::DaoError(QStringLiteral("Het bestand '%1' kan niet worden geschreven: %2. De kennisbank moet "
                                           "beschrijfbaar zijn om problemen te kunnen bewaren.")
                                .arg(path, SystemReason(errno)));
    const QString directory = info.absolutePath();
    // Making a file in a directory takes both the right to write in it and the right to enter it.
    if (::access(QFile::encodeName(directory).constData(), W_OK | X_OK) != 0)
        throw dao::DaoError(QStringLiteral("In de map '%1' kan niet worden geschreven: %2. De kennisbank '%3' "
                                           "heeft daar plaats nodig voor het journaal van elke wijziging.")
                                .arg(directory, SystemReason(errno), path));
}

const char *const kTables[] = {"Applicatie", "Probleem", "Instellingen"};

void CheckTables(const dao::Database &database, const QString &what)
{
    // The message names the first missing table in the order of kTables.
    for (const char *table : kTables)
        if (!database.Table(QString::fromLatin1(table)))
            throw dao::DaoError(QStringLiteral("%1 is geen kennisbank: de tabel %2 ontbreekt.")
                                    .arg(what, QString::fromLatin1(table)));
}

std::unique_ptr<dao::Database> OpenFile(const QString &path)
{
    CheckWritable(path);
    auto database = dao::Database::OpenDatabase(path);
    // The check comes before the additions, so that an ordinary SQLite database opened by mistake
    // is refused before tables are added to it.
    CheckTables(*database, QStringLiteral("Het bestand '%1'").arg(path));
    EnsureOpenAdditions(*database);
    return database;
}

std::unique_ptr<dao::Database> OpenFileToRead(const QString &path)
{
    // Only the check stands inside the try: an error from OpenFile below must reach the caller and
    // not lead to a second attempt. A file that fails the check is opened without the additions,
    // so a reader may find those tables missing. A file that does not exist passes the check, and
    // OpenFile reports it.
    try {
        CheckWritable(path);
    } catch (const dao::DaoError &) {
        auto database = dao::Database::OpenDatabase(path);
        CheckTables(*database, QStringLiteral("Het bestand '%1'").arg(path));
        return database;
    }
    return OpenFile(path);
}

std::unique_ptr<dao::Database> OpenServer(const QString &url)
{
    const Result<dao::ServerAddress> address = dao::ParseServerUrl(url);
    if (!address)
        throw dao::DaoError(address.message());
    auto database = dao::Database::OpenServer(*address);
    // Tables are made only when all three are missing. A database with just Applicatie is not
    // completed: CheckTables refuses it, naming Probleem.
    bool none = true;
    for (const char *table : kTables)
        none = none && !database->Table(QString::fromLatin1(table));
    if (none)
        CreateKnowledgeBaseTables(*database);
    CheckTables(*database, QStringLiteral("De database %1").arg(database->Path()));
    EnsureAllAdditions(*database);
    SearchIndexPostgres::EnsureObjects(*database);
    return database;
}

}  // namespace

Status MayWrite(dao::Database &db)
{
    // For a file the same check as at opening is done again, so a file whose rights have changed
    // since is noticed.
    if (db.EngineKind() != dao::Engine::Postgres) {
        try {
            CheckWritable(db.Path());
        } catch (const dao::DaoError &error) {
            return Failure{error.Message()};
        }
        return {};
    }
    // Every right a save, a removal and a run need on the three tables; the tables
    // the program adds are granted alike (tools/postgres-roles.sql).
    const QString statement = QStringLiteral(
        "SELECT current_user, bool_and(has_table_privilege(c.oid, 'SELECT') AND has_table_privilege(c.oid, 'INSERT')"
        " AND has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE'))"
        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE n.nspname = current_schema() AND c.relname IN ('Applicatie', 'Probleem', 'Instellingen')");
    // An aggregate without GROUP BY gives exactly one row, so the fields can be read without
    // asking for Eof. One right lacking on one table makes bool_and false; with none of the tables
    // in the current schema it is NULL, which toBool also reads as false.
    const auto rows = db.OpenRecordset(statement);
    const QString role = rows->Fields(0).Value().toString();
    if (rows->Fields(1).Value().toBool())
        return {};
    return Failure{QStringLiteral("De rol '%1' mag de kennisbank %2 alleen lezen: bewaren, verwijderen en de web "
                                  "site maken kan alleen een rol met schrijfrechten (een redacteur).")
                       .arg(role, db.Path())};
}

QString KnowledgeBasePath(const QString &programDir)
{
    return QDir(programDir).filePath(QString::fromLatin1(kDatabaseFileName));
}

std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir)
{
    return OpenFile(KnowledgeBasePath(programDir));
}

std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir, const QString &databaseUrl)
{
    // An empty databaseUrl means the file beside the program; otherwise programDir plays no part,
    // and what is not a server address is taken as a path.
    if (databaseUrl.isEmpty())
        return OpenKnowledgeBase(programDir);
    if (dao::IsServerUrl(databaseUrl))
        return OpenServer(databaseUrl);
    return OpenFile(databaseUrl);
}

std::unique_ptr<dao::Database> OpenKnowledgeBaseToRead(const QString &programDir, const QString &databaseUrl)
{
    if (databaseUrl.isEmpty())
        return OpenFileToRead(KnowledgeBasePath(programDir));
    // Only files have a separate way in for readers; a server is opened as OpenKnowledgeBase does
    // it.
    if (dao::IsServerUrl(databaseUrl))
        return OpenServer(databaseUrl);
    return OpenFileToRead(databaseUrl);
}

}  // namespace kb
