#pragma once
// Which application pages a run makes. Every one when the record of changed applications
// (kb/ApplicationChanges.h) is missing, or when anything else an application page is
// made from differs from what the last completed run had; otherwise only the pages of the
// applications changed since, of those whose page the site lacks, and of those whose page
// is on the removal record. The record is forgotten once the run's pages are written and,
// with ftp, published.
#include "settings/WebsiteSettings.h"
#include "site/SiteRun.h"

// Sets run.applicationPages. Call with run.serverPages known and before any page is made.
void ChooseApplicationPages(SiteRun &run, const WebsiteSettings &website);
// After a completed run: the changes read by ChooseApplicationPages are done with.
void RememberApplicationPages(SiteRun &run);
