#pragma once
// helpqen.conf beside the program: lines "key=value"; blank lines and lines starting with
// "#" are skipped. It names the team database for everyone who starts this copy of the
// program:
//     database=postgresql://helpdesk@dbserver:5432/vraagbak
// A password never goes here (see ~/.pgpass or PGPASSWORD).
#include "app/cli/CommandLine.h"

#include <QString>

inline constexpr const char *kConfigFileName = "helpqen.conf";

struct ConfigFile {
    QString databaseUrl;  // database=; empty when the line or the file is missing
};

// Reads helpqen.conf in programDir; a missing file gives the empty configuration.
ConfigFile ReadConfigFile(const QString &programDir);

// The database this run uses: --database when given, else database= of helpqen.conf,
// else the empty text (dezizor.mdb beside the program).
QString ChosenDatabaseUrl(const QString &programDir, const CommandLine &line);
