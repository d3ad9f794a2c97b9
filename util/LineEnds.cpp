/*
 * Converts line breaks both ways; storing folds CR LF to LF first, or expanding would give CR CR
 * LF.
 */
#include "util/LineEnds.h"

QString ToStoredLineEnds(QString box)
{
    box.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return box;
}

QString ToBoxLineEnds(QString stored)
{
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return stored;
}
