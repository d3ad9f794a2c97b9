#include "site/PageFile.h"

#include "site/SiteError.h"
#include "util/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary name beside the page: hidden, and never a name the run lists for
// publishing. The process id keeps two copies of the program apart.
QString TemporaryPath(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
           + QString::number(::getpid()) + QStringLiteral(".tmp");
}

[[noreturn]] void Fail(const QString &what, const QString &path, int errnoValue)
{
    throw SiteError(QStringLiteral("Het bestand '%1' kan niet worden %2: %3.").arg(path, what, SystemReason(errnoValue)));
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

void PageFile::Create(const QString &path)
{
    path_ = path;
    bytes_.resize(0);  // keeps the capacity: the next page reuses the memory
    open_ = true;
}

void PageFile::Close()
{
    if (!open_)
        return;
    open_ = false;
    // The page goes to a temporary file and is renamed over the old one only when it is
    // whole, so a crash or a full disk leaves the old page or the new one, never a part.
    const QString temporary = TemporaryPath(path_);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const QByteArray finalName = QFile::encodeName(path_);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(QStringLiteral("aangemaakt"), path_, errno);
    struct stat old {};
    if (::stat(finalName.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);  // a replaced page keeps its permissions
    if (!WriteAll(fd, bytes_)) {
        const int reason = errno;
        ::close(fd);
        ::unlink(temporaryName.constData());
        Fail(QStringLiteral("geschreven"), path_, reason);
    }
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(temporaryName.constData());
        Fail(QStringLiteral("geschreven"), path_, reason);
    }
    if (::rename(temporaryName.constData(), finalName.constData()) != 0) {
        const int reason = errno;
        ::unlink(temporaryName.constData());
        Fail(QStringLiteral("vervangen"), path_, reason);
    }
}

void PageFile::RemoveUnfinished(const QString &directory)
{
    static const QRegularExpression kTemporary(QStringLiteral("^\\..+\\.html\\.(\\d+)\\.tmp$"));
    const QDir dir(directory);
    for (const QString &name : dir.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = kTemporary.match(name);
        if (!match.hasMatch())
            continue;
        // The writer's process is gone when no process of that id exists.
        const pid_t writer = static_cast<pid_t>(match.captured(1).toLongLong());
        if (writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
}

void PageFile::Abandon()
{
    open_ = false;
    bytes_.resize(0);
}
