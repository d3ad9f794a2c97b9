#pragma once
// The one shape of the program's exceptions: a failure with its message in the user's
// words, saying what failed and where. One catch of AppError takes any of them.
#include <QString>
#include <stdexcept>

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

private:
    QString message_;
};
