/*
 * Sets the log folder and database address before Load, and reports a newly made knowledge base
 * only once loading succeeded.
 */
#include "app/StartWindow.h"

#include "app/frmHelpQEN.h"

bool StartMainWindow(frmHelpQEN &window, const StartFiles &files)
{
    window.SetLogDir(files.where.logDir);
    window.SetDatabaseUrl(files.databaseUrl);
    if (!window.Load())
        return false;
    if (files.made) {
        window.WriteLog(*files.made);
        window.ShowStatus(*files.made);
    }
    return true;
}
