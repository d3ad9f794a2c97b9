// Leaves an empty knowledge base at the path given, unless a file is there already:
// the build ships one beside helpqen, as an installer would.
#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "kb/SearchIndex.h"
#include "platform/dao/DaoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "gebruik: makekb <pad naar dezizor.mdb>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        kb::CreateEmptyKnowledgeBase(path);
        // With its search index in step, so that the first start has nothing to rebuild.
        kb::OpenSearchIndex(*kb::OpenKnowledgeBase(QString(), path))->CatchUp();
    } catch (const dao::DaoError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
