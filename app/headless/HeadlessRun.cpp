#include "app/headless/HeadlessRun.h"

#include "app/cli/StartFiles.h"
#include "app/headless/HeadlessFeedback.h"
#include "util/ClassAlgemeenCore.h"

#include <QCoreApplication>

namespace {

int Dispatch(const HeadlessContext &context)
{
    // The log for what a database server says in its own words, from the first log-on on.
    ClassAlgemeenCore serverLog(context.logDir, QStringLiteral("helpqen"));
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
    return 2;
}

// Where the files live decided, the database chosen and, at an installed program's first
// start, its knowledge base made (said on the output and in the log).
int Start(const FileLocations &where, CommandLine line, const PublisherFactory &makePublisher, std::FILE *out,
          std::FILE *err)
{
    const Result<StartFiles> files = PrepareStartFiles(where, line);
    if (!files) {
        std::fprintf(err, "helpqen: %s\n", OneLine(files.message()).toLocal8Bit().constData());
        std::fflush(err);
        return 1;
    }
    if (files->made) {
        ClassAlgemeenCore(where.logDir, QStringLiteral("helpqen")).WriteLogFile(*files->made);
        std::fprintf(out, "%s\n", files->made->toLocal8Bit().constData());
        std::fflush(out);
    }
    line.databaseUrl = files->databaseUrl;
    return Dispatch(HeadlessContext{where.knowledgeBaseDir, where.logDir, line, makePublisher, out, err});
}

}  // namespace

int RunHeadless(int argc, char **argv, const CommandLine &line, const PublisherFactory &makePublisher)
{
    // No QApplication: the run must work where there is no display.
    int appArgc = argc;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(appArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("helpqen"));
    return Start(DecideFileLocations(QCoreApplication::applicationDirPath()), line, makePublisher, stdout, stderr);
}

int RunHeadlessIn(const QString &programDir, const QStringList &arguments, const PublisherFactory &makePublisher,
                  std::FILE *out, std::FILE *err)
{
    CommandLine line = ParseCommandLine(arguments);
    if (line.mode == CommandLine::Mode::Window && arguments.isEmpty()) {
        line.mode = CommandLine::Mode::Misuse;
        line.misuse = QStringLiteral("geef een optie.");
    }
    return Start(FileLocations::BesideProgram(programDir), line, makePublisher, out, err);
}
