#include "kb/KnowledgeBase.h"

#include "kb/Schema.h"
#include "platform/dao/DaoError.h"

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
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
        throw dao::DaoError(QStringLiteral("Het bestand '%1' kan niet worden geschreven: %2. De kennisbank moet "
                                           "beschrijfbaar zijn om problemen te kunnen bewaren.")
                                .arg(path, SystemReason(errno)));
    const QString directory = info.absolutePath();
    if (::access(QFile::encodeName(directory).constData(), W_OK | X_OK) != 0)
        throw dao::DaoError(QStringLiteral("In de map '%1' kan niet worden geschreven: %2. De kennisbank '%3' "
                                           "heeft daar plaats nodig voor het journaal van elke wijziging.")
                                .arg(directory, SystemReason(errno), path));
}

}  // namespace

QString KnowledgeBasePath(const QString &programDir)
{
    return QDir(programDir).filePath(QString::fromLatin1(kDatabaseFileName));
}

std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir)
{
    const QString path = KnowledgeBasePath(programDir);
    CheckWritable(path);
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
