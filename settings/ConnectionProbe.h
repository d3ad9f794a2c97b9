#pragma once
// What a connection test is given and what it answers. The settings window asks with the
// values as they stand in its boxes; the command without a window with the stored ones.
#include "settings/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

struct ConnectionProbeInput {
    QString host;          // as the host setting: a name or address, optionally ":port"
    QString user;
    QString password;      // in the clear; never shown or logged
    QString ftpDirectory;  // as the ftpdirectory setting
    ConnectionSettings connection;
};

struct ConnectionProbeReport {
    // True only when the settings as given work as they are: log-on, the directory, a
    // probe file stored and deleted again.
    bool settingsWork = false;
    // Plain Dutch lines: what works, what does not (with the server's reply), what to change.
    QStringList findings;
    // The SHA-256 fingerprint ("AB:CD:...") of a certificate the test met and could not
    // check (or not the pinned one): the user may choose to trust it. Empty otherwise.
    QString uncheckedFingerprint;
};

// The test itself lives with the FTP client; windows receive it as this function.
using ConnectionTester = std::function<ConnectionProbeReport(const ConnectionProbeInput &)>;
