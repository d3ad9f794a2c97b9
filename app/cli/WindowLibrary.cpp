/*
 * Finds the window library on disk, loads it and hands control to its exported function, whose
 * result becomes the exit status. Candidates are tried in order, and the reasons for failed loads
 * are gathered for one message.
 */
#include "app/cli/WindowLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

QStringList WindowLibraryCandidates()
{
    // No application object exists yet to ask where the program lies.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // Without /proc the link cannot be read, and no candidates are given.
    if (program.isEmpty())
        return {};
    const QDir dir = QFileInfo(program).absoluteDir();
    const QString name = QLatin1String(kWindowLibraryName);
    return {dir.filePath(name), QDir::cleanPath(dir.filePath(QStringLiteral(HELPQEN_WINDOW_LIBRARY_DIR "/") + name))};
}

int RunWindowLibrary(int &argc, char **argv, const CommandLine &line)
{
    QStringList reasons;
    for (const QString &path : WindowLibraryCandidates()) {
        // A missing file is no reason by itself, so that a load error of the other candidate
        // stands out.
        if (!QFileInfo::exists(path))
            continue;
        // Left loaded when library goes: QLibrary unloads only when asked.
        QLibrary library(path);
        // resolve() loads the library first and gives null when that or the symbol lookup fails.
        if (const auto run = reinterpret_cast<RunWindowFunction>(library.resolve(kRunWindowSymbol)))
            return run(&argc, argv, &line);
        reasons << library.errorString();
    }
    if (reasons.isEmpty())
        reasons << QStringLiteral("%1 staat niet in %2").arg(QLatin1String(kWindowLibraryName),
                                                            WindowLibraryCandidates().join(QStringLiteral(" of ")));
    std::fputs(QStringLiteral("helpqen: het venster kan niet worden geladen: %1\n")
                   .arg(reasons.join(QStringLiteral("; ")))
                   .toLocal8Bit()
                   .constData(),
               stderr);
    return 1;
}
