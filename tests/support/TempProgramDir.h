#pragma once
// A program directory of its own for one test case, holding an empty knowledge base.
#include "platform/dao/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TempProgramDir {
public:
    // withKnowledgeBase: also make an empty dezizor.mdb in it.
    explicit TempProgramDir(bool withKnowledgeBase = true);
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString &name) const { return dir_.filePath(name); }
    QString KnowledgeBasePath() const;
    // Opens the knowledge base of this directory.
    std::unique_ptr<dao::Database> Open() const;

private:
    QTemporaryDir dir_;
};

// Reads a whole file as bytes (empty when it cannot be read).
QByteArray ReadFileBytes(const QString &path);
