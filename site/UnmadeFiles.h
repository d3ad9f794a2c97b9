#pragma once
// With ftp: the files an earlier run put on the server that this run no longer makes. The
// record Verwijderd knows only what the program itself removed; a problem deleted by
// another program (or an application emptied that way) would keep its page on the server,
// and the application page would keep linking to it. The publisher's record of what it
// sent tells which files there are; only those are ever deleted, never the other files of
// the directory.
#include "site/SiteRun.h"

#include <QSet>
#include <QString>

// Call after the application pages and the search index are written and before the index,
// so that the index leaves out an application whose page goes. Of run.recordedFiles, the
// files the publisher's record holds for this host and directory, those the run no longer
// makes go. searchFiles: the files of the search index as it is now (empty without search).
//
// A page of a problem or an application, or an image, goes on the record Verwijderd (and
// leaves the server as a removed page does); any other file (a part of an older search
// index, zoeken.html or qen.css of a form no longer used) goes to runValues.astrDeleteFiles.
// Throws dao::DaoError.
void RemoveUnmadeFiles(SiteRun &run, const QSet<QString> &searchFiles);
