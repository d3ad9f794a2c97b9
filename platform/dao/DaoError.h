#pragma once
// An error of the database engine: its message says what failed and where.
#include <QString>
#include <stdexcept>

namespace dao {

class DaoError : public std::runtime_error {
public:
    explicit DaoError(const QString &message, bool contention = false);
    QString Message() const { return message_; }
    // Another connection got there first (a lock, a key it took a moment earlier): the
    // same work done again may succeed.
    bool Contention() const { return contention_; }

private:
    QString message_;
    bool contention_;
};

}  // namespace dao
