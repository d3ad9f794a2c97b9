#pragma once
// A run-time error of the socket control: a number and a description.
#include "platform/AppError.h"

#include <QString>

namespace dssocket {

// The control cannot take the text now: too much still waits unsent.
constexpr int kErrWouldBlock = 21035;
// Send on an instance that carries no connection.
constexpr int kErrNotConnected = 21036;
// An action or property value the control cannot use (no host, bad port, bad address).
constexpr int kErrInvalidArgument = 21037;
// Listening failed (address not local, port in use).
constexpr int kErrListen = 21038;
// A socket handle that names no waiting connection.
constexpr int kErrBadHandle = 21039;
// In line mode a line grew past the bound without its end-of-line character.
constexpr int kErrLineTooLong = 21040;
// A connection failed or broke; the description says how.
constexpr int kErrConnection = 21041;
// The TLS handshake failed or the peer's certificate was refused; the description says why.
constexpr int kErrTls = 21042;

class DsSocketError : public AppError {
public:
    DsSocketError(int code, const QString &description);
    int Code() const { return code_; }
    QString Description() const { return Message(); }

private:
    int code_;
};

}  // namespace dssocket
