#include "site/PageStore.h"

#include "site/PageDigest.h"
#include "site/SiteError.h"
#include "util/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

bool ReadAll(int fd, QByteArray &bytes, qsizetype size)
{
    bytes.resize(size);
    char *data = bytes.data();
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, static_cast<size_t>(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Two versions of a page differ in length by more than this only when more than their
// credit time line differs.
constexpr qsizetype kTimeLineSlack = 64;

}  // namespace

PageStore::OldPage PageStore::LookAtOldPage(const QByteArray &finalName, const QByteArray &page)
{
    struct stat info {};
    const int fd = ::open(finalName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return OldPage::None;
        if (::stat(finalName.constData(), &info) == 0)
            mode_ = info.st_mode & 07777;  // a page we may not read keeps its permissions too
        return OldPage::Different;
    }
    OldPage found = OldPage::Different;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        mode_ = info.st_mode & 07777;
        const qsizetype size = static_cast<qsizetype>(info.st_size);
        if (std::abs(size - page.size()) <= kTimeLineSlack && ReadAll(fd, old_, size)
            && PageDigest::SamePage(old_, page))
            found = OldPage::Same;
    }
    ::close(fd);
    return found;
}

PageStore::Unnamed PageStore::WriteUnnamed(const QString &path, const QByteArray &finalName, const QByteArray &page)
{
    // A file without a name until it is whole: a kill leaves nothing behind, and linking
    // it into an empty place costs less than a rename.
    const qsizetype slash = finalName.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : finalName.left(slash);
    const int fd = ::open(directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Unnamed::NotHere;  // not offered here, or failing: the named temporary says why
    if (!WriteAll(fd, page)) {
        const int reason = errno;
        ::close(fd);
        Fail(QStringLiteral("geschreven"), path, reason);
    }
    char procPath[40];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    const bool linked = ::linkat(AT_FDCWD, procPath, AT_FDCWD, finalName.constData(), AT_SYMLINK_FOLLOW) == 0;
    const int reason = errno;
    ::close(fd);
    return linked ? Unnamed::Linked : reason == EEXIST ? Unnamed::NameTaken : Unnamed::NotHere;
}

void PageStore::ReplaceThroughTemporary(const QString &path, const QByteArray &finalName, const QByteArray &page)
{
    // The page goes to a temporary file and is renamed over the old one only when it is
    // whole, so a crash or a full disk leaves the old page or the new one, never a part.
    const QString temporary = TemporaryPath(path);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(QStringLiteral("aangemaakt"), path, errno);
    if (mode_)
        ::fchmod(fd, *mode_);  // a replaced page keeps its permissions
    if (!WriteAll(fd, page)) {
        const int reason = errno;
        ::close(fd);
        ::unlink(temporaryName.constData());
        Fail(QStringLiteral("geschreven"), path, reason);
    }
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(temporaryName.constData());
        Fail(QStringLiteral("geschreven"), path, reason);
    }
    if (::rename(temporaryName.constData(), finalName.constData()) != 0) {
        const int reason = errno;
        ::unlink(temporaryName.constData());
        Fail(QStringLiteral("vervangen"), path, reason);
    }
}

void PageStore::Store(const QString &path, const QByteArray &page, bool mayExist)
{
    const QByteArray finalName = QFile::encodeName(path);
    mode_.reset();
    if (!mayExist) {
        // Asking first whether the page is there would cost a look-up of the name, which
        // several writers in one folder wait for each other to make.
        switch (WriteUnnamed(path, finalName, page)) {
        case Unnamed::Linked:
            return;
        case Unnamed::NotHere:
            ReplaceThroughTemporary(path, finalName, page);
            return;
        case Unnamed::NameTaken:
            break;  // put there meanwhile: compare with it
        }
    }
    switch (LookAtOldPage(finalName, page)) {
    case OldPage::Same:
        return;
    case OldPage::None:
        if (WriteUnnamed(path, finalName, page) == Unnamed::Linked)
            return;
        break;
    case OldPage::Different:
        break;
    }
    ReplaceThroughTemporary(path, finalName, page);
}

namespace {
// Pages, and the search index's scripts in their folder.
QRegularExpressionMatch MatchTemporary(const QString &name)
{
    static const QRegularExpression kTemporary(QStringLiteral("^\\..+\\.(?:html|js)\\.(\\d+)\\.tmp$"));
    return name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".tmp")) ? kTemporary.match(name)
                                                                                    : QRegularExpressionMatch();
}
}  // namespace

bool PageStore::IsTemporaryName(const QString &name)
{
    return MatchTemporary(name).hasMatch();
}

bool PageStore::TidyFolder(const QString &directory, QSet<QString> *names)
{
    // One pass over the names alone: no look at each file.
    DIR *folder = ::opendir(QFile::encodeName(directory).constData());
    if (!folder)
        return false;
    const QDir dir(directory);
    while (const dirent *entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = MatchTemporary(name);
        if (!match.hasMatch()) {
            names->insert(name);
            continue;
        }
        // The writer's process is gone when no process of that id exists.
        const pid_t writer = static_cast<pid_t>(match.captured(1).toLongLong());
        if (writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
        else
            names->insert(name);
    }
    ::closedir(folder);
    return true;
}
