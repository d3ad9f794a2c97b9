#pragma once
// An error of the database engine: its message says what failed and where.
#include "platform/AppError.h"

#include <QString>

namespace dao {

class DaoError : public AppError {
public:
    explicit DaoError(const QString &message, bool contention = false);
    // Another connection got there first (a lock, a key it took a moment earlier): the
    // same work done again may succeed.
    bool Contention() const { return contention_; }

private:
    bool contention_;
};

}  // namespace dao
