#include "kb/KnowledgeBase.h"

#include "kb/Schema.h"
#include "platform/dao/DaoError.h"

#include <QDir>

namespace kb {

QString KnowledgeBasePath(const QString &programDir)
{
    return QDir(programDir).filePath(QString::fromLatin1(kDatabaseFileName));
}

std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir)
{
    const QString path = KnowledgeBasePath(programDir);
    auto database = dao::Database::OpenDatabase(path);
    for (const char *table : {"Applicatie", "Probleem", "Instellingen"})
        if (!database->Table(QString::fromLatin1(table)))
            throw dao::DaoError(QStringLiteral("Het bestand '%1' is geen kennisbank: de tabel %2 ontbreekt.")
                                    .arg(path, QString::fromLatin1(table)));
    EnsureOpenAdditions(*database);
    return database;
}

std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir, const QString &databaseUrl)
{
    if (!databaseUrl.isEmpty())
        throw dao::DaoError(QStringLiteral("Een databaseserver (%1) wordt nog niet ondersteund.").arg(databaseUrl));
    return OpenKnowledgeBase(programDir);
}

}  // namespace kb
