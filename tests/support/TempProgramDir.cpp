/*
 * Prepares the knowledge base of one test case in the constructor, as a file in the temporary
 * folder or as a database on the shared test server. Open() later reaches the same one, because
 * dir_ and databaseUrl_ are kept.
 */
#include "tests/support/TempProgramDir.h"

#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "tests/support/PostgresServer.h"

#include <QFile>

dao::Engine TestEngine()
{
    // Any value but exactly "postgres", and also an unset variable, gives SQLite.
    return qgetenv("HELPQEN_TEST_ENGINE") == "postgres" ? dao::Engine::Postgres : dao::Engine::Sqlite;
}

TempProgramDir::TempProgramDir(bool withKnowledgeBase)
{
    if (!withKnowledgeBase)
        return;
    if (TestEngine() == dao::Engine::Postgres) {
        databaseUrl_ = PostgresServer::Shared().CreateDatabase();
        if (databaseUrl_.isEmpty())
            throw dao::DaoError(QStringLiteral("test server: ") + PostgresServer::Shared().Error());
        // The returned connection is dropped at once.
        kb::OpenKnowledgeBase(dir_.path(), databaseUrl_);  // makes the tables
        return;
    }
    kb::CreateEmptyKnowledgeBase(KnowledgeBasePath());
}

QString TempProgramDir::KnowledgeBasePath() const
{
    return kb::KnowledgeBasePath(dir_.path());
}

std::unique_ptr<dao::Database> TempProgramDir::Open() const
{
    return kb::OpenKnowledgeBase(dir_.path(), databaseUrl_);
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
