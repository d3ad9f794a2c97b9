// The window's run of helpqen, in the library that the program loads only to show it
// (app/cli/WindowLibrary.h).
#include "app/StartWindow.h"
#include "app/cli/StartFiles.h"
#include "app/cli/WindowLibrary.h"
#include "app/frmHelpQEN.h"
#include "publish/ConnectionTest.h"
#include "publish/modHelpQEN.h"
#include "util/MsgBox.h"
#include "util/QtDutch.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int helpqen_run_window(int *argc, char **argv, const CommandLine *line)
{
    // The loader finds this function by name and casts it to RunWindowFunction; this is where a
    // changed signature stops the build.
    static_assert(std::is_same_v<decltype(&helpqen_run_window), RunWindowFunction>);
    QApplication app(*argc, argv);
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    if (const Status dutch = InstallQtDutch(app); !dutch)
        qWarning("%s", qPrintable(dutch.message()));
    // Needs app to exist: applicationDirPath() and the box below both depend on it.
    const Result<StartFiles> files = PrepareStartFiles(DecideFileLocations(QCoreApplication::applicationDirPath()), *line);
    if (!files) {
        MsgBox::Show(files.message(), QString(), MsgBox::Icon::Warning, nullptr);
        return 1;
    }
    // Declared after app so that it is destroyed first; its destructor still uses qApp.
    frmHelpQEN window(files->where.knowledgeBaseDir);
    if (!StartMainWindow(window, *files))
        return 1;
    window.SetPublisher(std::make_unique<modHelpQEN>(window.ObjAlgemeen()));
    // The captured reference stays valid because window lives until exec() has returned.
    window.SetConnectionTester(
        [&window](const ConnectionProbeInput &input) { return TestConnection(input, window.ObjAlgemeen()); });
    window.show();
    return app.exec();
}
