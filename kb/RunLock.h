#pragma once
// One generation run at a time for everyone who shares the knowledge base: the cut-off
// date is shared, and two runs would publish and move it over each other. The lock
// lives as long as the object; a copy that crashes holds nothing (on the file: see
// RunLockFile; on a server: a lock of the connection, which the server drops with it).
#include "kb/RunLockFile.h"
#include "platform/Result.h"
#include "platform/dao/Database.h"

#include <memory>

namespace kb {

class RunLock {
public:
    // Fails, saying that a run is in progress and, where known, on which computer, by
    // whom and since when, when another copy holds the lock.
    static Result<std::unique_ptr<RunLock>> Take(dao::Database &db);
    // Whether Release can end another's lock: a lock file can be removed, a server's lock
    // ends only with its connection.
    static bool MayRelease(const dao::Database &db);
    static Status Release(const dao::Database &db);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    explicit RunLock(dao::Database &db) : db_(db) {}
    dao::Database &db_;
    std::unique_ptr<RunLockFile> file_;
};

// What a run that finds another in progress says first.
extern const QString kRunInProgress;
// The question before a user releases a lock that a run of theirs found.
extern const QString kReleaseQuestion;

}  // namespace kb
