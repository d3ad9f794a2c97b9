#pragma once
// What one start of helpqen works on: where its files live (util/FileLocations.h) and the
// database it opens. Shared by the window and the runs without one.
#include "app/cli/CommandLine.h"
#include "platform/Result.h"
#include "util/FileLocations.h"

#include <QString>
#include <optional>

struct StartFiles {
    FileLocations where;
    // --database, else database= of helpqen.conf; empty: dezizor.mdb of where.
    QString databaseUrl;
    // The line to log and show when this start made an empty knowledge base.
    std::optional<QString> made;
};

// Chooses the database and, when this start opens dezizor.mdb in the user's folders, makes
// what is missing there. Fails when no knowledge base can be made.
Result<StartFiles> PrepareStartFiles(const FileLocations &where, const CommandLine &line);
