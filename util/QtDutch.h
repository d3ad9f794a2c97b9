#pragma once
// Qt's own Dutch texts, so the standard buttons and menus of a Dutch program read
// "Annuleren", "Knippen", "Plakken" instead of "Cancel", "Cut", "Paste".
#include "platform/Result.h"

class QCoreApplication;

// Installs Qt's Dutch translation on app, whatever the system's language: the program's
// own texts are Dutch. A failure says why the translation was not loaded (the program can
// go on with Qt's English texts).
Status InstallQtDutch(QCoreApplication &app);
