#include "kb/RunLock.h"

#include "platform/dao/DaoError.h"

#include <QLocale>

namespace kb {
namespace {

const QString kLockName = QStringLiteral("html-run");

QString LockPath(const dao::Database &db)
{
    return db.Path() + QLatin1Char('.') + kLockName + QStringLiteral(".lock");
}

QString Busy(const RunLockHolder &holder)
{
    if (holder.host.isEmpty() || !holder.since.isValid())
        return kRunInProgress;
    const QString since = QLocale(QLocale::Dutch).toString(holder.since.toLocalTime(), QStringLiteral("d MMMM yyyy HH:mm"));
    return kRunInProgress + QStringLiteral("\nDie run is begonnen op de computer %1 door %2, sinds %3.")
                                .arg(holder.host, holder.user.isEmpty() ? QStringLiteral("(onbekend)") : holder.user, since);
}

}  // namespace

const QString kRunInProgress = QStringLiteral(
    "Er wordt al een web site gemaakt van deze kennisbank (door een ander, of in een ander venster). "
    "Deze run doet niets; probeer het opnieuw als die klaar is.");

const QString kReleaseQuestion = QStringLiteral(
    "Is die run niet meer bezig, omdat die computer is uitgezet of vastgelopen? Dan kunt u de vergrendeling "
    "opheffen en nu de web site maken. Hef de vergrendeling alleen op als u zeker weet dat er geen run meer "
    "loopt.\n\nVergrendeling opheffen?");

Result<std::unique_ptr<RunLock>> RunLock::Take(dao::Database &db)
{
    std::unique_ptr<RunLock> lock(new RunLock(db));
    if (db.EngineKind() != dao::Engine::Postgres) {
        Result<RunLockFile::Outcome> taken = RunLockFile::Take(LockPath(db));
        if (!taken)
            return Failure{taken.message()};
        if (taken->busy)
            return Failure{Busy(*taken->busy)};
        lock->file_ = std::move(taken->held);
        return lock;
    }
    try {
        if (!db.TryLock(kLockName))
            return Failure{kRunInProgress};
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
    return lock;
}

bool RunLock::MayRelease(const dao::Database &db)
{
    return db.EngineKind() != dao::Engine::Postgres;
}

Status RunLock::Release(const dao::Database &db)
{
    if (!MayRelease(db))
        return Failure{kRunInProgress};
    return RunLockFile::Release(LockPath(db));
}

RunLock::~RunLock()
{
    if (!file_)
        db_.Unlock(kLockName);
}

}  // namespace kb
