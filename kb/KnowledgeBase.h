#pragma once
#include "platform/Result.h"
#include "platform/dao/Database.h"

#include <QString>
#include <memory>

namespace kb {

// Path of the knowledge base beside the program.
QString KnowledgeBasePath(const QString &programDir);

// Opens the knowledge base in programDir. Throws dao::DaoError with the engine's message
// when it is missing, is not a database, or lacks one of its tables.
std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir);
// The same, or what databaseUrl names when it is not empty: a PostgreSQL database
// (postgresql://user@host:port/database, never with a password in it) or another file.
// An empty database on a server gets the tables and every addition; one made by an
// older version gets the additions it lacks.
std::unique_ptr<dao::Database> OpenKnowledgeBase(const QString &programDir, const QString &databaseUrl);
// As OpenKnowledgeBase, for a caller that only reads (a search): a file that cannot be
// written is opened all the same, and then left exactly as it is.
std::unique_ptr<dao::Database> OpenKnowledgeBaseToRead(const QString &programDir, const QString &databaseUrl);

// Whether this connection may change the knowledge base: a file that may be written, or a
// role on the server that may insert, change and delete problems and applications. If not,
// the sentence that says so and why, for a tooltip or standard error. Throws
// dao::DaoError when the server cannot be asked.
Status MayWrite(dao::Database &db);

}  // namespace kb
