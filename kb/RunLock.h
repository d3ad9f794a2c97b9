#pragma once
// One generation run at a time for everyone who shares the knowledge base: the cut-off
// date is shared, and two runs would publish and move it over each other. The lock
// lives as long as the object; a copy that crashes holds nothing.
#include "platform/Result.h"
#include "platform/dao/Database.h"

#include <memory>

namespace kb {

class RunLock {
public:
    // Fails, saying that a run is in progress, when another copy holds the lock.
    static Result<std::unique_ptr<RunLock>> Take(dao::Database &db);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    explicit RunLock(dao::Database &db) : db_(db) {}
    dao::Database &db_;
};

// What a run that finds another in progress says.
extern const QString kRunInProgress;

}  // namespace kb
