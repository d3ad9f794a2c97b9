#pragma once
// The pages of removed problems and applications (the record Verwijderd, kb/RemovalRecord.h)
// at the end of a run. A page stays on the record until it is gone from htmldirectory and,
// when the run publishes, the server has confirmed its deletion; so a deletion that could
// not reach the server is tried again by every later run.
#include "site/SiteRun.h"

#include <QSet>

// The ids of the applications whose page this run deletes: recorded and not written again
// (the application has no problems now). The index leaves them out, so that it links to no
// page that is gone. Call after the application pages are written. Throws dao::DaoError.
QSet<int> ApplicationsLosingTheirPage(SiteRun &run);

// After the pages of the run are written. A recorded page that this run wrote again
// (its problem or application has been stored anew) is taken off the record and left
// alone. Every other one is deleted from htmldirectory; with ftp it is added to
// runValues.astrDeleteFiles for the publisher, without ftp a page gone from htmldirectory
// is taken off the record. Names of another form than the site's page names are never
// touched. The page of an application that still exists, without problems, stays on the
// record once it is gone: the index keeps leaving that application out until it has a
// page again. Throws dao::DaoError.
void DeleteRemovedPages(SiteRun &run);

// After publishing: takes off the record every page the server confirmed
// (runValues.astrDeletedFiles) that is also gone from htmldirectory. Throws dao::DaoError.
void ForgetPagesDeletedOnServer(SiteRun &run);
