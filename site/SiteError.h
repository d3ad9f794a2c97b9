#pragma once
// Why a generation run stopped: the text says what failed and where (a setting's name, a
// page's path with the system's reason, a row of the knowledge base).
#include <QString>
#include <stdexcept>

class SiteError : public std::runtime_error {
public:
    explicit SiteError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

private:
    QString message_;
};
