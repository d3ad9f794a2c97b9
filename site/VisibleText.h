#pragma once
// Typed HTML as a reader sees it, for the titles and names the site's search shows: what
// is inside tags and comments left out, character references read as their characters.
// (The words the search matches come from kb/SearchText.)
#include <QString>
#include <QStringView>

// The text a browser shows for html: tags and comments left out (a tag that is not inline
// markup becomes a space), character references decoded.
QString VisibleText(QStringView html);
