#pragma once
// Whether the main window can open at all, asked before any application object exists:
// without a display Qt would end the program with its own English abort.
#include <QString>

// Empty when a window may open: an X display is named, or a Wayland one that Qt can use
// (its Wayland plugin is installed), or a platform is chosen (QT_QPA_PLATFORM, or
// "-platform" or "-display" among the arguments). Otherwise the Dutch text that says why
// not and what works instead.
QString NoDisplayReason(int argc, char **argv);
