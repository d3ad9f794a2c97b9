#pragma once
// What a database server's refusal means, in Dutch, with what to do about it. The
// server's own text (English, with its hints) goes to the log alone: the user reads one
// sentence, in the message box or on standard error.
#include "platform/dao/ServerAddress.h"

#include <QSqlError>
#include <QString>
#include <functional>

namespace dao {

enum class ServerFault {
    None,         // no fault of the connection or the rights: the statement itself failed
    Password,     // 28P01
    NoEntry,      // 28000: no pg_hba.conf entry, or a role that does not exist
    NoDatabase,   // 3D000
    Unreachable,  // 08001
    Lost,         // 08006 and libpq's own "server closed the connection"
    Restarting,   // 57P01, 57P02, 57P03
    NotAllowed,   // 42501
    TooMany,      // 53300
};

// By the SQLSTATE where the driver gives one (statements), else by libpq's text (log-on).
ServerFault ClassifyServerError(const QSqlError &error);
// The connection is gone, or was never made for a reason that may pass.
bool IsConnectionFault(ServerFault fault);
// One sentence or two that say what is wrong with which server, and what to do.
QString ServerFaultText(ServerFault fault, const ServerAddress &address);

// libpq's reason, on one line, without its hints.
QString ServerReason(const QSqlError &error);

// Where the server's own texts go: the program's log file. Until one is set, nowhere.
// Returns the one set before, for the caller to put back when its log goes.
std::function<void(const QString &)> SetServerLog(std::function<void(const QString &)> sink);
void LogServerText(const QString &where, const QString &text);

// Qt's database drivers complain on standard error about what this layer already reports
// ("QPSQLDriver::commitTransaction: Database not open", "Unable to free statement"):
// those lines go to the log instead; every other message passes on unchanged.
void QuietDriverMessages();

}  // namespace dao
