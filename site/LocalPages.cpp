#include "site/LocalPages.h"

#include "site/PageStore.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char LocalPages::kMarker[] = ".helpqen-bezig";

void LocalPages::Begin(const QString &directory)
{
    directory_ = directory;
    const QByteArray folder = QFile::encodeName(directory);
    struct stat info {};
    readable_ = ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!readable_)
        return;
    marker_ = QFile::encodeName(directory + QLatin1String(kMarker));
    struct stat markerInfo {};
    const bool cutShort = ::lstat(marker_.constData(), &markerInfo) == 0;
    if (cutShort || info.st_size <= kListedUpTo) {
        listed_ = true;
        readable_ = PageStore::TidyFolder(directory, &names_);
        names_.remove(QLatin1String(kMarker));
        // A writer that still seemed to run (or had not yet been reaped) kept its files:
        // the marker stays, so that the next run looks again.
        for (const QString &name : std::as_const(names_))
            keepMarker_ = keepMarker_ || PageStore::IsTemporaryName(name);
    }
    const int fd = ::open(marker_.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0)
        ::close(fd);
    else
        marker_.clear();  // nothing to remove at the end; a kill then leaves nothing to find
}

void LocalPages::End()
{
    if (marker_.isEmpty())
        return;
    if (!keepMarker_)
        ::unlink(marker_.constData());
    marker_.clear();
}

bool LocalPages::Holds(const QString &fileName) const
{
    if (listed_)
        return names_.contains(fileName);
    struct stat info {};
    return ::lstat(QFile::encodeName(directory_ + fileName).constData(), &info) == 0;
}

bool LocalPages::MayHold(const QString &fileName) const
{
    // Unlisted, the store looks at the old page itself, which it must read anyway.
    return !readable_ || !listed_ || names_.contains(fileName);
}
