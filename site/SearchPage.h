#pragma once
// The search page zoeken.html of a site with search: the index header, a search form, the
// results (filled in by the page's script from zoekindex/), the index footer and the
// credit footer. The form opens zoeken.html?q=WORDS, so a link can carry a search.
#include <QString>

class SiteRun;

// The row index.html gets right after its header when the site has search.
QString SearchFormRow();

// Writes zoeken.html and lists it for publishing.
void WriteSearchPage(SiteRun &run);

// The scripts that load the index's first parts and start the search, in one item.
QString SearchIndexScripts();

// The page's script (the resource site/search.js).
QString SearchScript();
