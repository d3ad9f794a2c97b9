/*
 * Builds the search page, and the search row of the index page, as fixed markup around a script
 * from the program's resources. WriteSearchPage puts the form, the result area and the scripts
 * between the index header and footer; the search itself runs in the browser. A resource that
 * cannot be opened stops the run with SiteError after the page has been started.
 */
#include "site/SearchPage.h"

#include "site/SiteError.h"
#include "site/SiteRun.h"

#include <QFile>

QString SearchFormRow()
{
    return QStringLiteral("<tr><td colspan=3><form action=\"zoeken.html\" method=\"get\">"
                          "<label for=\"qen-q\">Zoekwoorden</label> "
                          "<input type=\"text\" name=\"q\" id=\"qen-q\" size=30> <input type=\"submit\" value=\"Zoeken\">"
                          "</form></td></tr>");
}

QString SearchScript()
{
    QFile file(QStringLiteral(":/site/search.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw SiteError(QStringLiteral("Het script van de zoekpagina ontbreekt in het programma."));
    return QString::fromUtf8(file.readAll());
}

QString SearchIndexScripts()
{
    return QStringLiteral("<script src=\"zoekindex/delen.js\"></script>"
                          "<script src=\"zoekindex/wijzigingen.js\"></script>"
                          "<script src=\"zoekindex/applicaties.js\"></script>"
                          "<script>QEN.start();</script>");
}

void WriteSearchPage(SiteRun &run)
{
    PageWriter &file = run.StartPage(QStringLiteral("zoeken.html"));
    file.WriteItem(run.settings.indexheader);
    file.WriteItem(u"<tr><td colspan=3><form action=\"zoeken.html\" method=\"get\">"
                   u"<label for=\"qen-q\">Zoekwoorden</label> "
                   u"<input type=\"text\" name=\"q\" id=\"qen-q\" size=40> <input type=\"submit\" value=\"Zoeken\">"
                   u"</form></td></tr>");
    file.WriteItem(u"<tr><td colspan=3><div id=\"qen-resultaten\"></div>");
    file.WriteItem({u"<script>", SearchScript(), u"</script>"});
    // The index files call functions of QEN, so they follow the page's script, and QEN.start()
    // comes last. This item also closes the cell opened before the result area.
    file.WriteItem({SearchIndexScripts(), u"</td></tr>"});
    run.EndPage(run.settings.indexfooter);
}
