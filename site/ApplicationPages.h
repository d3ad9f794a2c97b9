#pragma once
// Second phase of a run: for every application that has problems, a page listing them.
#include "site/SiteRun.h"

// Returns the number of application pages written. Throws SiteError or dao::DaoError
// where the run has to stop.
int WriteApplicationPages(SiteRun &run);
