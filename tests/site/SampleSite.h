#pragma once
// A knowledge base as a help desk fills it, whose typed texts are valid HTML, for the tests
// that look at a whole generated site in a browser.
#include "settings/WebsiteSettings.h"
#include "tests/site/SiteFixture.h"

// The modern form with a title, a header and a footer.
WebsiteSettings SampleModernSettings(bool zoeken = true);

// Fills site with the settings row, applications and problems, and stores website.
// Returns false (after a failed QVERIFY) when storing failed.
bool FillSampleSite(SiteFixture &site, const WebsiteSettings &website);
