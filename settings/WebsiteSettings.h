#pragma once
// What the generated site holds beyond its pages: the readers' search and the check of
// the HTML the help desk typed. Kept in a table of its own (Website, one row); no table or
// no row means both off, so a run writes exactly the pages it always wrote.
#include "platform/Result.h"
#include "platform/dao/Database.h"

struct WebsiteSettings {
    bool zoeken = false;    // zoeken.html and the index parts in zoekindex/
    bool controle = false;  // check each written page and report what breaks it

    bool operator==(const WebsiteSettings &other) const
    {
        return zoeken == other.zoeken && controle == other.controle;
    }
};

// The stored row, or both off when the table or its row is missing. A stored value that is
// not a yes/no form is a failure naming the field and the value.
Result<WebsiteSettings> ReadWebsiteSettings(dao::Database &db);
// Replaces the row; the table is made first when missing. One transaction.
Status StoreWebsiteSettings(dao::Database &db, const WebsiteSettings &settings);
