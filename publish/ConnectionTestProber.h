#pragma once
// One try of the connection test: how far the settings get with the server (reach, secure,
// log on, change directory, store and delete a probe file), and the reply where they stop.
#include "publish/ServerCheck.h"
#include "publish/modFTP.h"
#include "settings/ConnectionProbe.h"

class ClassAlgemeenCore;

namespace connectiontest {

// How far one try got, and the reply where it stopped.
struct Attempt {
    // Protect: logged on, but the server refused to secure the data connections (PBSZ, PROT P).
    enum class Step { Reach, Secure, LogOn, Protect, Directory, Store, Delete, Done };
    ConnectionSettings settings;
    Step failedAt = Step::Done;
    QString reply;
    ServerCheckResult server;
    bool Works() const { return failedAt == Step::Done; }
};

// The directory as publishing sends it with CWD.
QString RemoteDirectory(const ConnectionProbeInput &input);

class Prober {
public:
    Prober(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen, const FtpTimeouts &timeouts)
        : input_(input), objAlgemeen_(objAlgemeen), timeouts_(timeouts)
    {
    }

    // One try with these settings, as far as it gets.
    Attempt Run(const ConnectionSettings &settings);
    // Only reaching the server and, with "ftps", its certificate; no log-on.
    ServerCheckResult CheckOnly(const ConnectionSettings &settings) const
    {
        return CheckServer(input_.host, settings.security == ConnectionSettings::Security::Ftps, settings.fingerprint, timeouts_.logOnMs);
    }
    QString Masked(const QString &text) const;

private:
    QString Directory() const { return RemoteDirectory(input_); }
    bool Step(modFTP &ftp, const QString &command, bool image, const QString &file, Attempt &attempt,
              Attempt::Step step);

    const ConnectionProbeInput &input_;
    ClassAlgemeenCore &objAlgemeen_;
    FtpTimeouts timeouts_;
};

}  // namespace connectiontest
