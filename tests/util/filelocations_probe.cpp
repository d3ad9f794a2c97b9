// Prints where helpqen's files live for the program folder given, with this process's
// environment, one "key=value" line each; lists are joined with "|".
#include "util/FileLocations.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const FileLocations where = DecideFileLocations(QString::fromLocal8Bit(argv[1]));
    const QString text = QStringLiteral("beside=%1\nkb=%2\nlog=%3\nconfig=%4\ntemplates=%5\n")
                             .arg(where.besideProgram ? 1 : 0)
                             .arg(where.knowledgeBaseDir, where.logDir, where.configFiles.join(QLatin1Char('|')),
                                  where.templates.join(QLatin1Char('|')));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}
