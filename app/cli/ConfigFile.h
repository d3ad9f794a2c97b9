#pragma once
// helpqen.conf: lines "key=value"; blank lines and lines starting with "#" are skipped. It
// names the team database for everyone who starts this copy of the program (beside it), or
// for a user and for every user of the machine (an installed program: ~/.config/helpqen/
// then /etc/helpqen.conf):
//     database=postgresql://helpdesk@dbserver:5432/vraagbak
// A password never goes here (see ~/.pgpass or PGPASSWORD).
#include "app/cli/CommandLine.h"

#include <QString>
#include <QStringList>

struct ConfigFile {
    QString databaseUrl;  // database=; empty when the line or the file is missing
};

// Reads the helpqen.conf at path; a missing file gives the empty configuration.
ConfigFile ReadConfigFile(const QString &path);

// The database this run uses: --database when given, else database= of the first of
// configFiles that gives it, else the empty text (dezizor.mdb where the files live).
QString ChosenDatabaseUrl(const QStringList &configFiles, const CommandLine &line);
