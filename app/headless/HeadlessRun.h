#pragma once
// helpqen --generate and --help: a run without windows and without a display.
#include "site/SitePublisher.h"

#include <functional>
#include <memory>

class ClassAlgemeenCore;

// Makes the publisher the run hands its pages to when the ftp setting is yes.
using PublisherFactory = std::function<std::unique_ptr<SitePublisher>(ClassAlgemeenCore &objAlgemeen)>;

// True when the command line asks for a run without windows.
bool IsHeadlessRequest(int argc, char **argv);
// Runs it and returns the exit status: 0 only when the whole run succeeded.
int RunHeadless(int argc, char **argv, const PublisherFactory &makePublisher);
