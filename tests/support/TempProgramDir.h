#pragma once
// A program directory of its own for one test case, holding an empty knowledge base.
// When the test runs against the team database (HELPQEN_TEST_ENGINE=postgres, set by
// CTest for the "_postgres" copy of a test), the knowledge base is a new, empty database
// on the test's own PostgreSQL server instead, and Open() opens that.
#include "platform/dao/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TempProgramDir {
public:
    // withKnowledgeBase: also make an empty knowledge base.
    explicit TempProgramDir(bool withKnowledgeBase = true);
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString &name) const { return dir_.filePath(name); }
    QString KnowledgeBasePath() const;
    // The team database this case uses; empty for the file beside the program.
    QString DatabaseUrl() const { return databaseUrl_; }
    // Where the knowledge base is, as helpqen --database or a saver copy takes it.
    QString Where() const { return databaseUrl_.isEmpty() ? dir_.path() : databaseUrl_; }
    // Opens the knowledge base of this directory. Throws dao::DaoError.
    std::unique_ptr<dao::Database> Open() const;

private:
    QTemporaryDir dir_;
    QString databaseUrl_;
};

// The engine the tests of this run use.
dao::Engine TestEngine();

// Reads a whole file as bytes (empty when it cannot be read).
QByteArray ReadFileBytes(const QString &path);
