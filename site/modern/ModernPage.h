#pragma once
// The frame of every page of the modern form: HTML5 in UTF-8 with the language, a viewport,
// the page's own title and description, the style sheet qen.css; the header setting with the
// path from the site to the page and, when the site has search, the search box; the footer
// setting and the credit line. Nothing in it needs a script.
#include "settings/WebsiteSettings.h"
#include "site/PageWriter.h"

#include <QString>
#include <QVector>

namespace modern {

// The site's name: the title setting, or the program's name when it has none.
QString SiteName(const WebsiteSettings &website);

// One step of the path at the top of a page; the last one (the page itself) has no link.
struct PathStep {
    QString text;  // HTML, as typed
    QString href;
};

struct PageHead {
    QString title;        // plain text: the page's own name
    QString description;  // plain text
    QVector<PathStep> path;  // after the site's own step
};

// Everything up to and including the opening of <main>.
void WriteTop(PageWriter &file, const WebsiteSettings &website, const PageHead &head);
// The end of <main>, the footer setting and the credit line; generalDate on a line of its
// own right after the credit line, as every page's time line is.
void WriteBottom(PageWriter &file, const WebsiteSettings &website, const QString &generalDate);

// The search form, its field labelled.
QString SearchForm();

// text safe inside an element or an attribute's quotes.
QString Escaped(const QString &text);
// The visible text of typed HTML, shortened to about length characters at a word's end.
QString PlainText(const QString &html, int length = 0);

}  // namespace modern
