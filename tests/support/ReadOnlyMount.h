#pragma once
// Runs a program while a folder is mounted read-only over itself, in a mount namespace of
// its own, so that nothing else on the machine sees it. Mode bits do not stop root, a
// read-only mount stops every user.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ReadOnlyRun {
    bool mounted = false;  // false: no mount namespace can be made here (skip the case)
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ReadOnlyRun RunWithReadOnlyFolder(const QString &folder, const QString &program, const QStringList &arguments,
                                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
