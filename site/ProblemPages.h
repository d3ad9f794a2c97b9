#pragma once
// First phase of a run: a page for every problem saved after the cut-off date.
#include "site/ApplicatieTable.h"
#include "site/SiteRun.h"

// The items of a problem page from its title row to the way back to its application page:
// what the page shows between the page header and the page footer settings.
void WriteProblemItems(PageWriter &file, QStringView title, QStringView uitwerking, QStringView oplossing,
                       int ApplicatieID, QStringView applicatieNaam);

// Writes the pages, stamps each problem's application with today, and returns the number
// of pages written. Throws SiteError or dao::DaoError where the run has to stop.
int WriteProblemPages(SiteRun &run, ApplicatieTable &applicaties, const QDate &today);
