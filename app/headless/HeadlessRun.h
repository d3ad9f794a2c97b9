#pragma once
// helpqen --generate and --help: a run without windows and without a display.
#include "site/SitePublisher.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

class ClassAlgemeenCore;

// Makes the publisher the run hands its pages to when the ftp setting is yes.
using PublisherFactory = std::function<std::unique_ptr<SitePublisher>(ClassAlgemeenCore &objAlgemeen)>;

// True when the command line asks for a run without windows.
bool IsHeadlessRequest(int argc, char **argv);
// Runs it and returns the exit status: 0 only when the whole run succeeded.
int RunHeadless(int argc, char **argv, const PublisherFactory &makePublisher);

// The same run on the knowledge base in programDir, for the arguments after the program
// name. Status texts go to out and a failure to err, one line each. Needs a
// QCoreApplication (publishing waits in its event loop).
int RunHeadlessIn(const QString &programDir, const QStringList &arguments, const PublisherFactory &makePublisher,
                  std::FILE *out, std::FILE *err);
