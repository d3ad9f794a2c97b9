#pragma once
// An error of the database engine: its message says what failed and where.
#include <QString>
#include <stdexcept>

namespace dao {

class DaoError : public std::runtime_error {
public:
    explicit DaoError(const QString &message);
    QString Message() const { return message_; }

private:
    QString message_;
};

}  // namespace dao
