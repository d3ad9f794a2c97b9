#pragma once
// The run lock of a knowledge base file: a file beside it, whole from the moment it exists
// (written under a temporary name, then linked into place) and flock()ed by its holder
// from before that moment, so the system lets go of it when the holder ends in any way.
// A lock file whose flock nobody holds was left by a run that ended; on this computer it
// counts as gone at once. One made on another computer counts as gone only after a time
// longer than any run, since a network share may not pass the flock on.
#include "platform/Result.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <memory>

namespace kb {

struct RunLockHolder {
    QString host;
    QString user;
    qint64 pid = 0;
    QDateTime since;  // UTC; invalid when the file could not be read
};

class RunLockFile {
public:
    // The moments of taking the lock, for a test that stops the taker at each of them.
    enum class Step { Begin, TempOpened, TempLocked, TempWritten, Linked, Held };
    using StepHook = std::function<void(Step)>;

    // Held: the lock is ours until the object goes. Busy: the holder's details.
    // A failure when the lock cannot be made beside the file.
    struct Outcome {
        std::unique_ptr<RunLockFile> held;
        std::optional<RunLockHolder> busy;
    };
    static Result<Outcome> Take(const QString &lockPath, const StepHook &hook = {});
    // Removes the lock file whoever holds it: the user's answer to a lock they know is
    // left over (a computer that went down during a run).
    static Status Release(const QString &lockPath);
    // A lock made on another computer counts as gone after this long.
    static constexpr qint64 kForeignStaleSeconds = 12 * 3600;

    ~RunLockFile();
    RunLockFile(const RunLockFile &) = delete;
    RunLockFile &operator=(const RunLockFile &) = delete;

    // What a lock file holds, read back; also for a test that writes one by hand.
    static QByteArray Contents(const RunLockHolder &holder);
    static RunLockHolder Parse(const QByteArray &contents);
    static QString ThisHost();
    // This process as a holder: this computer, the user, the process, now.
    static RunLockHolder Me();

private:
    RunLockFile(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    QString path_;
    int fd_;
};

}  // namespace kb
