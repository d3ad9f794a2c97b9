/*
 * Makes a lock of a file that stands under an agreed name and is flocked by its taker. Take fills
 * and flocks a temporary file first and then links it to the lock path, so others see the lock
 * complete and held, or not at all. If the path is occupied, the flock, host and age of that file
 * decide whether its holder is reported or the file is removed and the link tried again. The
 * resulting object owns the descriptor, and with it the flock, until it is destroyed.
 */
#include "kb/RunLockFile.h"

#include "util/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kb {
namespace {

const QByteArray kMark = "helpqen-run-lock 1";

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString UserName()
{
    // A user id without a passwd entry is shown as its number.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    // write may accept only part of the bytes, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray ReadAll(int fd)
{
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The size is tested before each append, so at most 4096 + 512 = 4608 bytes are returned,
        // however large the file is. A read error returns what was read so far.
        if (n <= 0 || bytes.size() > 4096)
            return bytes;
        bytes.append(buffer, n);
    }
}

bool SameFile(int fd, const QString &path)
{
    // Device and inode together identify a file, so this notices that the path was removed or now
    // names a newer file. A failing stat counts as a different file.
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(Native(path).constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// Nobody holds the flock of a file whose taker died: such a lock is left over. On another
// computer's lock the flock may not say anything, so its age decides.
bool LeftOver(const RunLockHolder &holder)
{
    // Take removes a lock on this answer only after getting its flock. A start time in the future
    // gives a negative age, so another computer's lock with such a time counts as live.
    if (holder.host.isEmpty() || holder.host == RunLockFile::ThisHost() || !holder.since.isValid())
        return true;
    return holder.since.secsTo(QDateTime::currentDateTimeUtc()) > RunLockFile::kForeignStaleSeconds;
}

// Temporary files of takers that died before their lock was in place.
void RemoveDeadTemporaries(const QString &lockPath)
{
    const QFileInfo lock(lockPath);
    QDir dir = lock.dir();
    const QStringList names = dir.entryList({lock.fileName() + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A live taker keeps its temporary file flocked, so getting the flock shows the file is
        // abandoned. A taker caught between creating and flocking its file can lose it here; Take
        // then sees ENOENT from link and starts again.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(Native(path).constData());
        ::close(fd);
    }
}

Status CannotMake(const QString &lockPath, int error)
{
    return Failure{QStringLiteral("De vergrendeling %1 kan niet worden gemaakt: %2.").arg(lockPath, SystemReason(error))};
}

}  // namespace

QString RunLockFile::ThisHost()
{
    return QSysInfo::machineHostName();
}

RunLockHolder RunLockFile::Me()
{
    return RunLockHolder{ThisHost(), UserName(), qint64(::getpid()), QDateTime::currentDateTimeUtc()};
}

QByteArray RunLockFile::Contents(const RunLockHolder &holder)
{
    return kMark + '\n' + holder.host.toUtf8() + '\n' + holder.user.toUtf8() + '\n' + QByteArray::number(holder.pid)
           + '\n' + holder.since.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
}

RunLockHolder RunLockFile::Parse(const QByteArray &contents)
{
    RunLockHolder holder;
    const QList<QByteArray> lines = contents.split('\n');
    // Contents ends with a newline, so a full file splits into six parts, the last one empty; the
    // five that carry data are enough.
    if (lines.size() < 5 || lines[0] != kMark)
        return holder;  // a lock of an older build: left over once nobody holds its flock
    holder.host = QString::fromUtf8(lines[1]);
    holder.user = QString::fromUtf8(lines[2]);
    holder.pid = lines[3].toLongLong();
    holder.since = QDateTime::fromString(QString::fromUtf8(lines[4]), Qt::ISODate);
    return holder;
}

Result<RunLockFile::Outcome> RunLockFile::Take(const QString &lockPath, const StepHook &hook)
{
    const auto step = [&hook](Step s) {
        if (hook)
            hook(s);
    };
    step(Step::Begin);
    const QString temporary = QStringLiteral("%1.%2.%3.tmp").arg(lockPath, ThisHost()).arg(::getpid());
    ::unlink(Native(temporary).constData());
    // O_EXCL refuses an existing name, which is why a file left by an earlier process with the
    // same pid is unlinked first.
    const int fd = ::open(Native(temporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Failure{CannotMake(lockPath, errno).message()};
    step(Step::TempOpened);
    const RunLockHolder me = Me();
    // The flock comes before the link: a lock visible without it would look left over to another
    // taker.
    const bool ready = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && (step(Step::TempLocked), WriteAll(fd, Contents(me)));
    // Saved at once, because unlink and close may overwrite errno.
    const int writeError = errno;
    if (!ready) {
        ::unlink(Native(temporary).constData());
        ::close(fd);
        return Failure{CannotMake(lockPath, writeError).message()};
    }
    step(Step::TempWritten);

    Outcome outcome;
    // A few rounds: each removes one left-over lock, or meets a live one.
    for (int round = 0; round < 8 && !outcome.held && !outcome.busy; ++round) {
        // link fails with EEXIST instead of replacing an existing file, so only one of several
        // takers can succeed. Both names then belong to one file, and dropping the temporary name
        // later leaves the lock in place.
        if (::link(Native(temporary).constData(), Native(lockPath).constData()) == 0) {
            step(Step::Linked);
            outcome.held.reset(new RunLockFile(lockPath, fd));
            break;
        }
        // Only the first round can find this: once flocked, the temporary file is left alone by
        // other takers.
        if (errno == ENOENT && round == 0) {
            // Another taker cleared our temporary file before we locked it: make it anew.
            ::close(fd);
            return Take(lockPath, hook);
        }
        if (errno != EEXIST) {
            const int error = errno;
            ::unlink(Native(temporary).constData());
            ::close(fd);
            return Failure{CannotMake(lockPath, error).message()};
        }
        const int other = ::open(Native(lockPath).constData(), O_RDONLY | O_CLOEXEC);
        if (other < 0)
            continue;  // gone in the meantime
        const RunLockHolder holder = Parse(ReadAll(other));
        // A flock belongs to the opened file and not to the process, so a second take within the
        // same process is refused as well.
        const bool free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
        // Between the open and the flock another taker may have replaced this file. SameFile then
        // fails, nothing is removed, and the next round looks at the new lock.
        if (!free || !LeftOver(holder)) {
            outcome.busy = holder;
        } else if (SameFile(other, lockPath)) {
            // Holding its flock, nobody else can be removing this one at the same time.
            ::unlink(Native(lockPath).constData());
        }
        ::close(other);
    }
    ::unlink(Native(temporary).constData());
    if (!outcome.held) {
        ::close(fd);
        // Eight rounds without a decision are reported as busy with an unknown holder, not as an
        // error.
        if (!outcome.busy)
            outcome.busy = RunLockHolder{};
        return outcome;
    }
    // Our own temporary name is already gone here, so only those of other takers are looked at.
    RemoveDeadTemporaries(lockPath);
    step(Step::Held);
    return outcome;
}

Status RunLockFile::Release(const QString &lockPath)
{
    // A lock that is already gone counts as released. This removes only the name: a holder that
    // still runs keeps its descriptor and flock, and its destructor leaves a successor's file
    // alone.
    if (::unlink(Native(lockPath).constData()) != 0 && errno != ENOENT)
        return Failure{QStringLiteral("De vergrendeling %1 kan niet worden verwijderd: %2.")
                           .arg(lockPath, SystemReason(errno))};
    return {};
}

RunLockFile::~RunLockFile()
{
    // Only our own: a user may have released it, and another run taken it since.
    if (SameFile(fd_, path_))
        ::unlink(Native(path_).constData());
    ::close(fd_);
}

}  // namespace kb
