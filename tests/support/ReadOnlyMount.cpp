#include "tests/support/ReadOnlyMount.h"

#include <QProcess>

ReadOnlyRun RunWithReadOnlyFolder(const QString &folder, const QString &program, const QStringList &arguments,
                                  const QProcessEnvironment &environment)
{
    // Exit 90 says the mount failed; the program's own status passes through.
    const QString script = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 90\n"
                                          "shift\n"
                                          "exec \"$@\"\n");
    ReadOnlyRun run;
    // A user namespace first (works without privileges where the kernel allows it), then a
    // plain mount namespace (root).
    for (const QString &unshare : {QStringLiteral("-rm"), QStringLiteral("-m")}) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("unshare"), QStringList{unshare, QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                             QStringLiteral("sh"), folder, program}
                                                     + arguments);
        run.finished = process.waitForFinished(60000);
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        if (run.finished && process.exitStatus() == QProcess::NormalExit && run.exitCode != 90) {
            run.mounted = true;
            return run;
        }
    }
    return run;
}
