#pragma once
// Qt's own Dutch texts, so the standard buttons and menus of a Dutch program read
// "Annuleren", "Knippen", "Plakken" instead of "Cancel", "Cut", "Paste".
#include <QString>

class QCoreApplication;

// Installs Qt's Dutch translation on app, whatever the system's language: the program's
// own texts are Dutch. Returns the empty text, or why the translation was not loaded
// (the program then goes on with Qt's English texts).
QString InstallQtDutch(QCoreApplication &app);
