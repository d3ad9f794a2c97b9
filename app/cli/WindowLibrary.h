#pragma once
// The main window lives in a library of its own (helpqen-window.so), loaded only when the
// window is shown: the options that need no window start without Qt's widget and GUI
// libraries, which take most of a start's time to load.
#include "app/cli/CommandLine.h"

#include <QString>
#include <QStringList>

// What the window library exports: the window's whole run, returning the exit status.
using RunWindowFunction = int (*)(int *argc, char **argv, const CommandLine *line);
inline constexpr char kRunWindowSymbol[] = "helpqen_run_window";
inline constexpr char kWindowLibraryName[] = "helpqen-window.so";

// Where the library is looked for, in order: beside the program (the build tree), and the
// folder the package installs it in, lib/<triplet>/helpqen beside the program's bin/.
QStringList WindowLibraryCandidates();

// Loads the library and runs the window. When it cannot be loaded, says so in Dutch on
// standard error and returns 1.
int RunWindowLibrary(int &argc, char **argv, const CommandLine &line);
