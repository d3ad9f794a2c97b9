#pragma once
// Where a database server is, from a libpq connection URI such as
// postgresql://helpdesk@dbserver:5432/vraagbak?sslmode=require. A password never travels
// in it: libpq finds it in ~/.pgpass or PGPASSWORD, or the server uses peer or
// certificate authentication.
#include "platform/Result.h"

#include <QString>
#include <QStringList>

namespace dao {

struct ServerAddress {
    QString host;  // a name, an address, or a directory holding the server's socket
    int port = 0;  // 0: the server's default
    QString user;  // empty: libpq's default (PGUSER, else the login name)
    QString database;
    QStringList options;  // the URI's other parameters, "key=value"

    // host:port/database, for messages.
    QString Display() const;
};

// True for a postgresql:// or postgres:// URI; anything else names a file.
bool IsServerUrl(const QString &text);

// Fails, with a message that says where the password belongs, for a URI that holds one;
// and for one that is not a URI of a server.
Result<ServerAddress> ParseServerUrl(const QString &url);

}  // namespace dao
