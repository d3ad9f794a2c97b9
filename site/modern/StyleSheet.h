#pragma once
// qen.css, the one style sheet of the modern form: one column that reads from 320 px to a
// wide screen, the reader's light or dark setting, and a clean print.
#include <QString>

QString StyleSheetText();
