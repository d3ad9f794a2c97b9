/*
 * Chooses between the program's own folder and the user's XDG folders, then prepares the chosen
 * places. DecideFileLocations only looks at the file system and the environment; MakeLogFolder and
 * MakeKnowledgeBase take its result and do the writing, and both leave a program-folder layout
 * alone. The environment comes in as a function, so a caller can supply its own values.
 */
#include "util/FileLocations.h"

#include "util/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace {

// Initialised from top to bottom: the two system paths are built from the names above them, so
// this order must stay.
const QString kKnowledgeBase = QString::fromLatin1(kKnowledgeBaseFileName);
const QString kConfig = QString::fromLatin1(kConfigFileName);
const QString kFolder = QStringLiteral("helpqen");
const QString kSystemTemplate = QStringLiteral("/usr/share/helpqen/") + kKnowledgeBase;
const QString kSystemConfig = QStringLiteral("/etc/") + kConfig;

// Asked of the system itself, so that a read-only mount counts for root too.
bool MayWrite(const QString &folder)
{
    // Creating a file in a folder takes search permission (X_OK) as well as write permission.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString HomeFolder(const EnvironmentLookup &environment)
{
    const QString home = environment("HOME");
    if (!home.isEmpty())
        return home;
    // Without HOME the password database gives the folder of the real user id.
    const passwd *entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QDir::homePath();
}

// An XDG base folder: the variable when it holds an absolute path (a relative one is to be
// ignored), else its default under the home folder.
QString BaseFolder(const EnvironmentLookup &environment, const char *variable, const QString &underHome)
{
    const QString value = environment(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(HomeFolder(environment) + QLatin1Char('/') + underHome);
}

QString PackageTemplate(const QString &programDir)
{
    // cleanPath resolves the ".." as text: /usr/bin gives /usr/share/helpqen/dezizor.mdb.
    return QDir::cleanPath(programDir + QStringLiteral("/../share/helpqen/") + kKnowledgeBase);
}

}  // namespace

QString FileLocations::KnowledgeBasePath() const
{
    return QDir(knowledgeBaseDir).filePath(kKnowledgeBase);
}

FileLocations FileLocations::BesideProgram(const QString &programDir)
{
    FileLocations where;
    where.knowledgeBaseDir = programDir;
    where.logDir = programDir;
    where.configFiles = {QDir(programDir).filePath(kConfig)};
    return where;
}

FileLocations DecideFileLocations(const QString &programDir, const EnvironmentLookup &environment)
{
    const QString packageTemplate = PackageTemplate(programDir);
    const bool installed = QFileInfo::exists(packageTemplate);
    // A knowledge base beside the program wins even when the package's template exists. Without
    // one, a template rules the program folder out before its permissions are asked, because root
    // could write to /usr/bin.
    if (QFileInfo::exists(QDir(programDir).filePath(kKnowledgeBase)) || (!installed && MayWrite(programDir)))
        return FileLocations::BesideProgram(programDir);

    FileLocations where;
    where.besideProgram = false;
    // With XDG_DATA_HOME unset and HOME=/home/u, the data folder becomes
    // /home/u/.local/share/helpqen.
    const auto own = [&environment](const char *variable, const QString &underHome) {
        return BaseFolder(environment, variable, underHome) + QLatin1Char('/') + kFolder;
    };
    where.knowledgeBaseDir = own("XDG_DATA_HOME", QStringLiteral(".local/share"));
    where.logDir = own("XDG_STATE_HOME", QStringLiteral(".local/state"));
    where.configFiles = {own("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') + kConfig, kSystemConfig};
    where.templates = {packageTemplate};
    // For a program in /usr/bin both paths are the same; listing it once keeps it from appearing
    // twice in the message about a missing template.
    if (packageTemplate != kSystemTemplate)
        where.templates << kSystemTemplate;
    return where;
}

FileLocations DecideFileLocations(const QString &programDir)
{
    return DecideFileLocations(programDir, [](const char *name) { return qEnvironmentVariable(name); });
}

void MakeLogFolder(const FileLocations &where)
{
    if (!where.besideProgram)
        QDir().mkpath(where.logDir);
}

Result<std::optional<QString>> MakeKnowledgeBase(const FileLocations &where)
{
    if (where.besideProgram)
        return std::optional<QString>();
    const QString path = where.KnowledgeBasePath();
    // Whatever already stands at this path is left as it is, so a user's knowledge base is never
    // overwritten by the template.
    if (QFileInfo::exists(path))
        return std::optional<QString>();
    // The list order decides: the template under the program's own prefix goes before the system
    // one. isFile also passes over a folder with that name.
    const auto found = std::find_if(where.templates.cbegin(), where.templates.cend(),
                                    [](const QString &candidate) { return QFileInfo(candidate).isFile(); });
    if (found == where.templates.cend())
        return Failure{QStringLiteral("Er is nog geen kennisbank %1, en de lege kennisbank om die van te maken "
                                      "ontbreekt (%2). Installeer het pakket helpqen opnieuw.")
                           .arg(path, where.templates.join(QStringLiteral(", ")))};
    if (!QDir().mkpath(where.knowledgeBaseDir))
        return Failure{QStringLiteral("De map '%1' voor de kennisbank kan niet worden gemaakt: %2.")
                           .arg(where.knowledgeBaseDir, SystemReason(errno))};
    // QFile::copy writes a temporary file and renames it: a second copy starting at the same
    // moment finds either no file or a whole one.
    QFile source(*found);
    if (!source.copy(path)) {
        // QFile::copy refuses an existing target. If another instance made the file after the
        // check above, the copy fails but the knowledge base is there, so this counts as nothing
        // to make.
        if (QFileInfo::exists(path))
            return std::optional<QString>();
        return Failure{QStringLiteral("De kennisbank %1 kan niet worden gemaakt uit %2: %3.")
                           .arg(path, *found, source.errorString())};
    }
    // The user's own file, whatever the template's mode was.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::optional<QString>(QStringLiteral("Nieuwe, lege kennisbank gemaakt: %1").arg(path));
}
