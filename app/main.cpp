// helpqen: the electronic question box of the help desk.
#include "app/cli/CommandLine.h"
#include "app/cli/ConfigFile.h"
#include "app/cli/DisplayCheck.h"
#include "app/frmHelpQEN.h"
#include "app/headless/HeadlessRun.h"
#include "publish/ConnectionTest.h"
#include "publish/modHelpQEN.h"
#include "util/QtDutch.h"

#include <QApplication>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    if (const Status dutch = InstallQtDutch(app); !dutch)
        qWarning("%s", qPrintable(dutch.message()));
    frmHelpQEN window(QCoreApplication::applicationDirPath());
    window.SetDatabaseUrl(ChosenDatabaseUrl(QCoreApplication::applicationDirPath(), line));
    if (!window.Load())
        return 1;
    window.SetPublisher(makePublisher(window.ObjAlgemeen()));
    window.SetConnectionTester(
        [&window](const ConnectionProbeInput &input) { return TestConnection(input, window.ObjAlgemeen()); });
    window.show();
    return app.exec();
}
