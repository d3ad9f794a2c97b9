#include "tests/support/TempProgramDir.h"

#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"

#include <QFile>

TempProgramDir::TempProgramDir(bool withKnowledgeBase)
{
    if (withKnowledgeBase)
        kb::CreateEmptyKnowledgeBase(KnowledgeBasePath());
}

QString TempProgramDir::KnowledgeBasePath() const
{
    return kb::KnowledgeBasePath(dir_.path());
}

std::unique_ptr<dao::Database> TempProgramDir::Open() const
{
    return kb::OpenKnowledgeBase(dir_.path());
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
