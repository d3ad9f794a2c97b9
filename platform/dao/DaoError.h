#pragma once
// An error of the database engine: its message says what failed and where.
#include "platform/AppError.h"
#include "platform/dao/ServerMessages.h"

#include <QString>

namespace dao {

class DaoError : public AppError {
public:
    explicit DaoError(const QString &message, bool contention = false, ServerFault fault = ServerFault::None);
    // Another connection got there first (a lock, a key it took a moment earlier): the
    // same work done again may succeed.
    bool Contention() const { return contention_; }
    // What the server's refusal meant; None for an error of the statement or the file.
    ServerFault Fault() const { return fault_; }
    // The server could not be reached, or the connection to it was lost.
    bool Unreachable() const { return IsConnectionFault(fault_); }

private:
    bool contention_;
    ServerFault fault_;
};

}  // namespace dao
