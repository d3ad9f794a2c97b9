#pragma once
// First phase of a run: a page for every problem saved after the cut-off date.
#include "site/ApplicatieTable.h"
#include "site/SiteRun.h"

// Writes the pages, stamps each problem's application with today, and returns the number
// of pages written. Throws SiteError or dao::DaoError where the run has to stop.
int WriteProblemPages(SiteRun &run, ApplicatieTable &applicaties, const QDate &today);
