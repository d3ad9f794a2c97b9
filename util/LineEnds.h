#pragma once
// The knowledge base stores line breaks as CR LF; the text boxes break lines with LF.
#include <QString>

// The box's text as it is stored: every line break CR LF (a CR LF already there stays one).
QString ToStoredLineEnds(QString box);

// The stored text as a box shows it: every CR LF a single LF.
QString ToBoxLineEnds(QString stored);
