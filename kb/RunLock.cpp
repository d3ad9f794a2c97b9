/*
 * Lets one holder at a time generate from a knowledge base, by a means that depends on the engine.
 * On Postgres the connection takes a named lock and then puts its host, user and start time in its
 * application_name, where a refused taker looks them up. On other engines RunLockFile does the
 * work, on a path made from that of the database.
 */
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
    // A missing user alone still gives the detailed message; without a host or a valid time only
    // the general one is left.
    if (holder.host.isEmpty() || !holder.since.isValid())
        return kRunInProgress;
    const QString since = QLocale(QLocale::Dutch).toString(holder.since.toLocalTime(), QStringLiteral("d MMMM yyyy HH:mm"));
    return kRunInProgress + QStringLiteral("\nDie run is begonnen op de computer %1 door %2, sinds %3.")
                                .arg(holder.host, holder.user.isEmpty() ? QStringLiteral("(onbekend)") : holder.user, since);
}

// On a server the holder's connection carries who it is, as its application name, which
// every connection may read.
const QString kServerMark = QStringLiteral("helpqen-run|");

QString ServerName(const RunLockHolder &me)
{
    // Postgres keeps at most 63 characters of application_name in a standard build. The mark takes
    // 12, the separators 2 and a UTC time such as 2024-05-01T12:30:00Z 20, so host and user fit
    // whole up to 29 characters together.
    return (kServerMark + me.host + QLatin1Char('|') + me.user + QLatin1Char('|')
            + me.since.toString(Qt::ISODate)).left(63);
}

RunLockHolder ServerHolder(dao::Database &db)
{
    RunLockHolder holder;
    try {
        // pg_locks lists the locks of the whole server, hence the condition on the current
        // database.
        const auto rows = db.OpenRecordset(
            QStringLiteral("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
                           " WHERE l.locktype = 'advisory' AND l.granted AND l.classid = 7310"
                           " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
                           " AND l.objid = hashtext(?)::oid"),
            {kLockName});
        const QStringList parts = rows->Eof() ? QStringList() : rows->Fields(0).Value().toString().split(QLatin1Char('|'));
        // The split takes the "|" off the mark, so it is put back for the comparison. A holder
        // that has its lock but has not set its name yet fails this test and stays unknown.
        if (parts.size() == 4 && parts[0] + QLatin1Char('|') == kServerMark) {
            holder.host = parts[1];
            holder.user = parts[2];
            holder.since = QDateTime::fromString(parts[3], Qt::ISODate);
        }
    } catch (const dao::DaoError &) {
        // Who holds it is a courtesy; that someone does is the news.
    }
    return holder;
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
        // Success here does not yet mean that the lock is ours: busy is set when another holds it.
        if (!taken)
            return Failure{taken.message()};
        if (taken->busy)
            return Failure{Busy(*taken->busy)};
        lock->file_ = std::move(taken->held);
        return lock;
    }
    try {
        if (!db.TryLock(kLockName))
            return Failure{Busy(ServerHolder(db))};
        // The last argument, false, makes the setting last for the session instead of the
        // transaction. If this throws, the destructor of lock gives the server's lock back.
        db.Execute(QStringLiteral("SELECT set_config('application_name', ?, false)"), {ServerName(RunLockFile::Me())});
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
    // The destructor of file_ runs after this body and removes the lock file.
    if (file_)
        return;
    db_.Unlock(kLockName);
    try {
        db_.Execute(QStringLiteral("SELECT set_config('application_name', 'helpqen', false)"));
    } catch (const dao::DaoError &) {
        // A connection that went ends the name with it.
    }
}

}  // namespace kb
