#pragma once
// The main window's start on the files a start of helpqen chose (app/cli/StartFiles.h).
#include "app/cli/StartFiles.h"

class frmHelpQEN;

// Loads window, which was made on files.where.knowledgeBaseDir, with the log and database
// of files. When this start made the knowledge base, the log and the status line say where.
// False when the knowledge base cannot be opened (the reason has been shown).
bool StartMainWindow(frmHelpQEN &window, const StartFiles &files);
