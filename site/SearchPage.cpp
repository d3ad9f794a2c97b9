#include "site/SearchPage.h"

#include "site/SiteError.h"
#include "site/SiteRun.h"

#include <QFile>

QString SearchFormRow()
{
    return QStringLiteral("<tr><td colspan=3><form action=\"zoeken.html\" method=\"get\">"
                          "<input type=\"text\" name=\"q\" size=30> <input type=\"submit\" value=\"Zoeken\">"
                          "</form></td></tr>");
}

QString SearchScript()
{
    QFile file(QStringLiteral(":/site/search.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw SiteError(QStringLiteral("Het script van de zoekpagina ontbreekt in het programma."));
    return QString::fromUtf8(file.readAll());
}

void WriteSearchPage(SiteRun &run)
{
    PageWriter &file = run.StartPage(QStringLiteral("zoeken.html"));
    file.WriteItem(run.settings.indexheader);
    file.WriteItem(u"<tr><td colspan=3><form action=\"zoeken.html\" method=\"get\">"
                   u"<input type=\"text\" name=\"q\" id=\"qen-q\" size=40> <input type=\"submit\" value=\"Zoeken\">"
                   u"</form></td></tr>");
    file.WriteItem(u"<tr><td colspan=3><div id=\"qen-resultaten\"></div>");
    file.WriteItem({u"<script>", SearchScript(), u"</script>"});
    file.WriteItem(u"<script src=\"zoekindex/delen.js\"></script>"
                   u"<script src=\"zoekindex/wijzigingen.js\"></script>"
                   u"<script src=\"zoekindex/applicaties.js\"></script>"
                   u"<script>QEN.start();</script></td></tr>");
    run.EndPage(run.settings.indexfooter);
}
