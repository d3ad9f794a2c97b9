#pragma once
// What the generated site holds beyond its pages: the readers' search, the check of the
// HTML the help desk typed, and the page form. Kept in a table of its own (Website, one
// row); no table, no row or no column means off and the classic form, so a run writes
// exactly the pages it always wrote.
#include "platform/Result.h"
#include "platform/dao/Database.h"

#include <QString>

// The form of the pages: the classic one, byte for byte as it always was, or the modern one
// (HTML5 in UTF-8, one style sheet, readable on a phone).
enum class PageForm { Klassiek, Modern };

struct WebsiteSettings {
    WebsiteSettings() = default;
    WebsiteSettings(bool zoeken, bool controle) : zoeken(zoeken), controle(controle) {}

    bool zoeken = false;    // zoeken.html and the index parts in zoekindex/
    bool controle = false;  // check each written page and report what breaks it
    PageForm vorm = PageForm::Klassiek;
    // The modern form's site name and the HTML shown at the top and the bottom of its pages;
    // the classic form keeps the header and footer settings of Instellingen.
    QString titel;
    QString kop;
    QString voet;

    bool operator==(const WebsiteSettings &other) const
    {
        return zoeken == other.zoeken && controle == other.controle && vorm == other.vorm && titel == other.titel
               && kop == other.kop && voet == other.voet;
    }
};

// The stored texts of the form: "klassiek" and "modern".
QString PageFormText(PageForm form);

// The stored row, or both off and the classic form when the table or its row is missing. A
// stored value that is not a yes/no form, or a form that is neither text, is a failure
// naming the field and the value.
Result<WebsiteSettings> ReadWebsiteSettings(dao::Database &db);
// Replaces the row's settings (what the run keeps in the row stays); the table and its
// columns are made first when missing. One transaction.
Status StoreWebsiteSettings(dao::Database &db, const WebsiteSettings &settings);
