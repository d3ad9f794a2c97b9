/*
 * Settles which database a start uses and makes the local files it needs. The URL is chosen first;
 * modes that open no knowledge base stop there, and a URL stops before a local knowledge base is
 * made.
 */
#include "app/cli/StartFiles.h"

#include "app/cli/ConfigFile.h"

namespace {

// The modes that open the knowledge base of the command line or of helpqen.conf.
bool OpensKnowledgeBase(CommandLine::Mode mode)
{
    // No default, so that compilers can warn when a new Mode is not listed.
    switch (mode) {
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Generate:
    case CommandLine::Mode::Search:
    case CommandLine::Mode::TestConnection:
    case CommandLine::Mode::Check:
    case CommandLine::Mode::History:
    case CommandLine::Mode::Restore:
        return true;
    case CommandLine::Mode::CopyDatabase:
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Misuse:
        return false;
    }
    return false;
}

}  // namespace

Result<StartFiles> PrepareStartFiles(const FileLocations &where, const CommandLine &line)
{
    StartFiles files;
    files.where = where;
    files.databaseUrl = ChosenDatabaseUrl(where.configFiles, line);
    if (!OpensKnowledgeBase(line.mode))
        return files;
    // Comes before the URL test, so a run on a server database gets its log folder too.
    MakeLogFolder(where);
    if (!files.databaseUrl.isEmpty())
        return files;
    const Result<std::optional<QString>> prepared = MakeKnowledgeBase(where);
    if (!prepared)
        return Failure{prepared.message()};
    files.made = *prepared;
    return files;
}
