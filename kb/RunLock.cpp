#include "kb/RunLock.h"

#include "platform/dao/DaoError.h"

namespace kb {
namespace {
const QString kLockName = QStringLiteral("html-run");
}  // namespace

const QString kRunInProgress = QStringLiteral(
    "Er wordt al een web site gemaakt van deze kennisbank (door een ander, of in een ander venster). "
    "Deze run doet niets; probeer het opnieuw als die klaar is.");

Result<std::unique_ptr<RunLock>> RunLock::Take(dao::Database &db)
{
    try {
        if (!db.TryLock(kLockName))
            return Failure{kRunInProgress};
    } catch (const dao::DaoError &error) {
        return Failure{error.Message()};
    }
    return std::unique_ptr<RunLock>(new RunLock(db));
}

RunLock::~RunLock()
{
    db_.Unlock(kLockName);
}

}  // namespace kb
