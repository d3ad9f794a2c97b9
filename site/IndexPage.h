#pragma once
// Third phase of a run: index.html, listing every application.
#include "site/SiteRun.h"

// Returns the number of applications listed. Throws SiteError or dao::DaoError where the
// run has to stop.
int WriteIndexPage(SiteRun &run);
