// helpqen: the electronic question box of the help desk.
// The window is a library of its own, loaded only to show it (app/cli/WindowLibrary.h).
#include "app/cli/CommandLine.h"
#include "app/cli/DisplayCheck.h"
#include "app/cli/WindowLibrary.h"
#include "app/headless/HeadlessRun.h"
#include "publish/modHelpQEN.h"

#include <QStringList>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // A file-size limit then fails the page's write with its reason instead of ending the
    // program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    const PublisherFactory makePublisher = [](ClassAlgemeenCore &objAlgemeen) -> std::unique_ptr<SitePublisher> {
        return std::make_unique<modHelpQEN>(objAlgemeen);
    };
    // Read before any application object exists: the options run where there is no display.
    // Qt's own window options (-platform offscreen...) are left to QApplication.
    static const QStringList kQtOptionsWithValue = {QStringLiteral("-platform"), QStringLiteral("-display"),
                                                    QStringLiteral("-style"), QStringLiteral("-geometry"),
                                                    QStringLiteral("-qwindowgeometry"), QStringLiteral("-stylesheet")};
    QStringList arguments;
    bool searchWords = false;  // after --search every argument is a word, "-style" too
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        searchWords = searchWords || argument == QLatin1String("--search") || argument == QLatin1String("-search");
        if (!searchWords && kQtOptionsWithValue.contains(argument) && i + 1 < argc) {
            ++i;
            continue;
        }
        arguments << argument;
    }
    const CommandLine line = ParseCommandLine(arguments);
    if (line.mode != CommandLine::Mode::Window)
        return RunHeadless(argc, argv, line, makePublisher);

    if (const QString reason = NoDisplayReason(argc, argv); !reason.isEmpty()) {
        std::fputs(reason.toLocal8Bit().constData(), stderr);
        return 2;
    }
    return RunWindowLibrary(argc, argv, line);
}
