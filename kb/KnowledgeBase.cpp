#include "kb/KnowledgeBase.h"

#include "kb/Schema.h"
#include "kb/SearchIndexPostgres.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/ServerAddress.h"

#include <QDir>

namespace kb {
namespace {

const char *const kTables[] = {"Applicatie", "Probleem", "Instellingen"};

void CheckTables(const dao::Database &database, const QString &what)
{
    for (const char *table : kTables)
        if (!database.Table(QString::fromLatin1(table)))
            throw dao::DaoError(QStringLiteral("%1 is geen kennisbank: de tabel %2 ontbreekt.")
                                    .arg(what, QString::fromLatin1(table)));
}

std::unique_ptr<dao::Database> OpenFile(const QString &path)
{
    auto database = dao::Database::OpenDatabase(path);
    CheckTables(*database, QStringLiteral("Het bestand '%1'").arg(path));
    EnsureOpenAdditions(*database);
    return database;
}

std::unique_ptr<dao::Database> OpenServer(const QString &url)
{
    const Result<dao::ServerAddress> address = dao::ParseServerUrl(url);
    if (!address)
        throw dao::DaoError(address.message());
    auto database = dao::Database::OpenServer(*address);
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
    if (databaseUrl.isEmpty())
        return OpenKnowledgeBase(programDir);
    if (dao::IsServerUrl(databaseUrl))
        return OpenServer(databaseUrl);
    return OpenFile(databaseUrl);
}

}  // namespace kb
