/*
 * Sets up a run without windows and picks the command for it. Both entry points build a
 * HeadlessContext and pass it to Dispatch, which settles the database URL and then calls the
 * command for the mode; what that returns is the exit status. RunHeadless takes a parsed line, the
 * application's own folder and the standard streams, while RunHeadlessIn parses its arguments and
 * gets folder and streams from its caller.
 */
#include "app/headless/HeadlessRun.h"

#include "app/cli/ConfigFile.h"
#include "app/headless/HeadlessFeedback.h"
#include "util/ClassAlgemeenCore.h"

#include <QCoreApplication>

namespace {

int Dispatch(HeadlessContext context)
{
    // The log for what a database server says in its own words, from the first log-on on.
    ClassAlgemeenCore serverLog(context.programDir, QStringLiteral("helpqen"));
    // Written into the context before the switch, because the commands open the knowledge base
    // with the URL they find there.
    context.line.databaseUrl = ChosenDatabaseUrl(context.programDir, context.line);
    switch (context.line.mode) {
    case CommandLine::Mode::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), context.out);
        std::fflush(context.out);
        return 0;
    case CommandLine::Mode::Misuse:
        std::fprintf(context.err, "helpqen: %s\n", OneLine(context.line.misuse).toLocal8Bit().constData());
        std::fputs(UsageText().toLocal8Bit().constData(), context.err);
        std::fflush(context.err);
        return 2;
    case CommandLine::Mode::Window:
        std::fputs("helpqen: geef een optie (helpqen --help zegt wat kan).\n", context.err);
        std::fflush(context.err);
        return 2;
    case CommandLine::Mode::Generate:
        return RunGenerateCommand(context);
    case CommandLine::Mode::Search:
        return RunSearchCommand(context);
    case CommandLine::Mode::TestConnection:
        return RunTestConnectionCommand(context);
    case CommandLine::Mode::Check:
        return RunCheckCommand(context);
    case CommandLine::Mode::CopyDatabase:
        return RunCopyDatabaseCommand(context);
    case CommandLine::Mode::History:
        return RunHistoryCommand(context);
    case CommandLine::Mode::Restore:
        return RunRestoreCommand(context);
    }
    // Reached only when mode holds a value outside the cases above; it gets the same status as
    // misuse.
    return 2;
}

}  // namespace

int RunHeadless(int argc, char **argv, const CommandLine &line, const PublisherFactory &makePublisher)
{
    // No QApplication: the run must work where there is no display.
    int appArgc = argc;
    // QCoreApplication keeps a reference to the argc it is given, so appArgc is declared before
    // app and outlives it.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(appArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("helpqen"));
    HeadlessContext context{QCoreApplication::applicationDirPath(), line, makePublisher, stdout, stderr};
    return Dispatch(context);
}

int RunHeadlessIn(const QString &programDir, const QStringList &arguments, const PublisherFactory &makePublisher,
                  std::FILE *out, std::FILE *err)
{
    CommandLine line = ParseCommandLine(arguments);
    // An empty argument list in Window mode becomes misuse, so Dispatch prints the usage text as
    // well; Window mode with arguments gets only Dispatch's short hint. Both end in 2.
    if (line.mode == CommandLine::Mode::Window && arguments.isEmpty()) {
        line.mode = CommandLine::Mode::Misuse;
        line.misuse = QStringLiteral("geef een optie.");
    }
    HeadlessContext context{programDir, line, makePublisher, out, err};
    return Dispatch(context);
}
