#pragma once
// helpqen with an option: a run without windows and without a display.
#include "app/cli/CommandLine.h"
#include "site/SitePublisher.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

class ClassAlgemeenCore;

// Makes the publisher the run hands its pages to when the ftp setting is yes.
using PublisherFactory = std::function<std::unique_ptr<SitePublisher>(ClassAlgemeenCore &objAlgemeen)>;

// What every command without a window gets: where the program lives, what was asked,
// and where its results (out) and failures (err) go.
struct HeadlessContext {
    QString programDir;
    CommandLine line;
    PublisherFactory makePublisher;
    std::FILE *out = stdout;
    std::FILE *err = stderr;
};

// Runs the command of a parsed command line whose mode is not Window, with its own
// QCoreApplication when none exists. Returns the exit status.
int RunHeadless(int argc, char **argv, const CommandLine &line, const PublisherFactory &makePublisher);

// The same on the knowledge base in programDir, for the arguments after the program
// name. Needs a QCoreApplication (publishing waits in its event loop).
int RunHeadlessIn(const QString &programDir, const QStringList &arguments, const PublisherFactory &makePublisher,
                  std::FILE *out, std::FILE *err);

// The commands, one file each. Each returns its exit status.
int RunGenerateCommand(const HeadlessContext &context);
int RunSearchCommand(const HeadlessContext &context);
int RunTestConnectionCommand(const HeadlessContext &context);
int RunCheckCommand(const HeadlessContext &context);
int RunCopyDatabaseCommand(const HeadlessContext &context);
int RunHistoryCommand(const HeadlessContext &context);
int RunRestoreCommand(const HeadlessContext &context);
