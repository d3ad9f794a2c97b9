#pragma once
// helpqen --generate and --help: a run without windows and without a display.

// True when the command line asks for a run without windows.
bool IsHeadlessRequest(int argc, char **argv);
// Runs it and returns the exit status: 0 only when the whole run succeeded.
int RunHeadless(int argc, char **argv);
