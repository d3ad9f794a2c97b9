/*
 * Writes the shell around a modern page: WriteTop goes from the doctype to the opened main
 * element, the caller adds its content, and WriteBottom closes main and the document. All three
 * write to the same PageWriter in that order, since elements opened in WriteTop stay open until
 * WriteBottom. Plain texts pass through Escaped on their way out, while the header and footer
 * settings and the path texts are HTML and go out as they are.
 */
#include "site/modern/ModernPage.h"

#include "site/CreditFooter.h"
#include "site/VisibleText.h"

namespace modern {

QString SiteName(const WebsiteSettings &website)
{
    // No length is given, so the name is not cut. A title that shows no text counts as empty here
    // and gets the fallback.
    const QString titel = PlainText(website.titel);
    return titel.isEmpty() ? QStringLiteral("Electronische vraagbak QEN") : titel;
}

QString Escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString PlainText(const QString &html, int length)
{
    QString text = VisibleText(html).simplified();
    if (length > 0 && text.size() > length) {
        // Cuts at the last space up to length if that keeps more than half. With length 20, a
        // space at 12 cuts there; one at 8, or none (-1), cuts at 20 inside a word. The ellipsis
        // comes on top, so up to 22 characters return.
        const qsizetype space = text.lastIndexOf(QLatin1Char(' '), length);
        text = text.left(space > length / 2 ? space : length) + QStringLiteral(" …");
    }
    return text;
}

QString SearchForm()
{
    return QStringLiteral("<form class=\"qen-zoeken\" role=\"search\" action=\"zoeken.html\" method=\"get\">"
                          "<label for=\"qen-q\">Zoekwoorden</label> "
                          "<input type=\"search\" id=\"qen-q\" name=\"q\"> "
                          "<button type=\"submit\">Zoeken</button></form>");
}

void WriteTop(PageWriter &file, const WebsiteSettings &website, const PageHead &head)
{
    const QString site = SiteName(website);
    const QString title = head.title.isEmpty() ? site : head.title + QStringLiteral(" - ") + site;
    file.WriteUtf8Item(u"<!DOCTYPE html>");
    file.WriteUtf8Item(u"<html lang=\"nl\">");
    file.WriteUtf8Item(u"<head>");
    file.WriteUtf8Item(u"<meta charset=\"utf-8\">");
    file.WriteUtf8Item(u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    file.WriteUtf8Item({u"<title>", Escaped(title), u"</title>"});
    file.WriteUtf8Item({u"<meta name=\"description\" content=\"", Escaped(head.description), u"\">"});
    // An empty icon: the browser asks the server for none, and a site without /favicon.ico
    // causes no error.
    file.WriteUtf8Item(u"<link rel=\"icon\" href=\"data:,\">");
    file.WriteUtf8Item(u"<link rel=\"stylesheet\" href=\"qen.css\">");
    file.WriteUtf8Item(u"</head>");
    file.WriteUtf8Item(u"<body>");
    file.WriteUtf8Item(u"<header class=\"qen-kop\">");
    if (!website.kop.isEmpty())
        file.WriteUtf8Item(website.kop);
    file.WriteUtf8Item(u"<nav class=\"qen-pad\" aria-label=\"Pad\"><ol>");
    // An empty path means the page is the site's own index, so the site step is the current page
    // and has no link.
    if (head.path.isEmpty())
        file.WriteUtf8Item({u"<li aria-current=\"page\">", Escaped(site), u"</li>"});
    else
        file.WriteUtf8Item({u"<li><a href=\"index.html\">", Escaped(site), u"</a></li>"});
    for (int i = 0; i < head.path.size(); ++i) {
        const PathStep &step = head.path.at(i);
        // The last step is the page itself; its href is not used.
        if (i + 1 == head.path.size())
            file.WriteUtf8Item({u"<li aria-current=\"page\">", step.text, u"</li>"});
        else
            file.WriteUtf8Item({u"<li><a href=\"", step.href, u"\">", step.text, u"</a></li>"});
    }
    file.WriteUtf8Item(u"</ol></nav>");
    if (website.zoeken)
        file.WriteUtf8Item(SearchForm());
    file.WriteUtf8Item(u"</header>");
    file.WriteUtf8Item(u"<main>");
}

void WriteBottom(PageWriter &file, const WebsiteSettings &website, const QString &generalDate)
{
    file.WriteUtf8Item(u"</main>");
    file.WriteUtf8Item(u"<footer class=\"qen-voet\">");
    if (!website.voet.isEmpty())
        file.WriteUtf8Item(website.voet);
    file.WriteUtf8Item(QStringLiteral("<p class=\"qen-maker\">Automatisch gegenereerd door <a href=\"") + kMakerAddress
                       + QStringLiteral("\">ZORVAT Vuvevevoro</a><br>"));
    // Still inside the paragraph opened above, which the next item closes.
    file.WriteUtf8Item(generalDate);
    file.WriteUtf8Item(u"</p>");
    file.WriteUtf8Item(u"</footer>");
    file.WriteUtf8Item(u"</body>");
    file.WriteUtf8Item(u"</html>");
}

}  // namespace modern
