#pragma once
// Where helpqen keeps its knowledge base, its log and its configuration.
//
// Beside the program (a build folder, a copy on a USB stick): when dezizor.mdb stands in the
// program's folder, or that folder may be written. dezizor.mdb, helpqen.LOG and helpqen.conf
// are then the files beside the executable, as they always were; a knowledge base there that
// cannot be written is refused at opening, never replaced by another one.
//
// In the user's folders (an installed program): when there is no dezizor.mdb beside the
// program and its folder may not be written, or when the package's empty knowledge base
// stands under the program's prefix (<prefix>/share/helpqen/dezizor.mdb beside <prefix>/bin),
// so that even root never writes into /usr/bin:
//     $XDG_DATA_HOME/helpqen/dezizor.mdb     (~/.local/share), made from that empty one
//     $XDG_STATE_HOME/helpqen/helpqen.LOG    (~/.local/state)
//     $XDG_CONFIG_HOME/helpqen/helpqen.conf  (~/.config), then /etc/helpqen.conf
#include "platform/Result.h"
#include "util/FileNames.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct FileLocations {
    bool besideProgram = true;
    // Holds dezizor.mdb; it also plays the program folder's part for a new settings record.
    QString knowledgeBaseDir;
    QString logDir;
    // helpqen.conf files; for each setting the first file that gives it wins.
    QStringList configFiles;
    // The empty knowledge bases a missing one is made from, the first that exists.
    QStringList templates;

    QString KnowledgeBasePath() const;

    // Everything in programDir.
    static FileLocations BesideProgram(const QString &programDir);
};

// The value of an environment variable; empty when it is not set.
using EnvironmentLookup = std::function<QString(const char *name)>;

FileLocations DecideFileLocations(const QString &programDir, const EnvironmentLookup &environment);
// The same with the process's own environment.
FileLocations DecideFileLocations(const QString &programDir);

// In the user's folders the log's folder is made when missing, so that the log is not lost in
// silence. Beside the program nothing is done.
void MakeLogFolder(const FileLocations &where);
// In the user's folders a missing knowledge base is made from the first template there is.
// Returns the line to log and to show when one was made, nothing when nothing had to be made,
// or why it could not be made. Beside the program nothing is done.
Result<std::optional<QString>> MakeKnowledgeBase(const FileLocations &where);
