/*
 * Writes the pages of the modern form as HTML between the WriteTop and WriteBottom that they
 * share. For most pages the caller passes an open PageWriter, calls a start method, then the row
 * method for each row, then EndPage; the style sheet and the search page open their own file.
 * State carried between calls is whether a list is open, whether the index has a row yet, and the
 * problem count of each application. ProblemListed must have counted an application's problems
 * before its index row is written.
 */
#include "site/modern/ModernForm.h"

#include "kb/RemovalRecord.h"
#include "site/SearchPage.h"
#include "site/SiteRun.h"
#include "site/modern/ModernPage.h"
#include "site/modern/StyleSheet.h"
#include "site/modern/TypedText.h"

namespace modern {
namespace {

// A title or name shows nothing (empty, or only markup): a heading and a link need a text.
QString Shown(const QString &typed, const QString &stand_in)
{
    // Only the test looks at the plain text; what is returned keeps its markup. With number 12, a
    // title of "<b></b>" becomes "Probleem 12", while "<b>Printer</b>" comes back as typed.
    return PlainText(typed).isEmpty() ? stand_in : typed;
}

QString ProblemTitle(const QString &title, int ProbleemID)
{
    return Shown(title, QStringLiteral("Probleem %1").arg(ProbleemID));
}

QString ApplicationName(const QString &naam, int ApplicatieID)
{
    return Shown(naam, QStringLiteral("Applicatie %1").arg(ApplicatieID));
}

}  // namespace

// The attribute holds the ISO date for programs, the element the date as readers see it.
QString ModernForm::DateText(const QDate &date)
{
    return QStringLiteral("<time datetime=\"%1\">%2</time>")
        .arg(date.toString(Qt::ISODate), Escaped(dates_.Text(date).trimmed()));
}

// Sets the flag by which EndPage knows that it has a list to close.
void ModernForm::OpenList(PageWriter &file)
{
    file.WriteUtf8Item(u"<ul class=\"qen-lijst\">");
    listOpen_ = true;
}

void ModernForm::WriteStyleSheet(SiteRun &run)
{
    PageWriter &file = run.StartPage(QStringLiteral("qen.css"));
    file.WriteUtf8Item(StyleSheetText());
    // Closed directly, as a style sheet must not get the HTML that EndPage writes at the bottom of
    // a page.
    run.page.Close();
}

void ModernForm::WriteProblemPage(PageWriter &file, const ProblemPage &page)
{
    const QString applFile = kb::ApplicationPageName(page.ApplicatieID);
    const QString description = PlainText(page.uitwerking, 150);
    // title and naam keep their typed markup for the heading, path and link; the page head takes
    // the plain text of the title. When uitwerking shows no text, that plain title serves as the
    // description too.
    const QString title = ProblemTitle(page.title, page.ProbleemID);
    const QString naam = ApplicationName(page.applicatieNaam, page.ApplicatieID);
    WriteTop(file, website_,
             PageHead{PlainText(title), description.isEmpty() ? PlainText(title) : description,
                      {PathStep{naam, applFile}, PathStep{title, QString()}}});
    file.WriteUtf8Item({u"<h1>", title, u"</h1>"});
    file.WriteUtf8Item(u"<section aria-labelledby=\"qen-beschrijving\">");
    file.WriteUtf8Item(u"<h2 id=\"qen-beschrijving\">Beschrijving</h2>");
    file.WriteUtf8Item({u"<div class=\"qen-tekst\">", WithLineBreaks(page.uitwerking), u"</div>"});
    file.WriteUtf8Item(u"</section>");
    file.WriteUtf8Item(u"<section aria-labelledby=\"qen-oplossing\">");
    file.WriteUtf8Item(u"<h2 id=\"qen-oplossing\">Oplossing</h2>");
    file.WriteUtf8Item({u"<div class=\"qen-tekst\">", WithLineBreaks(page.oplossing), u"</div>"});
    file.WriteUtf8Item(u"</section>");
    // A problem without a known date gives an invalid QDate, and the line is left out.
    const QDate datum = problemDates_.value(page.ProbleemID);
    if (datum.isValid())
        file.WriteUtf8Item({u"<p class=\"qen-datum\">Laatst gewijzigd op ", DateText(datum), u"</p>"});
    file.WriteUtf8Item({u"<p class=\"qen-terug\"><a href=\"", applFile, u"\">Alle problemen van ", naam,
                        u"</a></p>"});
}

void ModernForm::StartApplicationPage(PageWriter &file, int ApplicatieID, const QString &typed)
{
    const QString naam = ApplicationName(typed, ApplicatieID);
    const QString name = PlainText(naam);
    WriteTop(file, website_,
             PageHead{name, QStringLiteral("Problemen en oplossingen bij ") + name, {PathStep{naam, QString()}}});
    file.WriteUtf8Item({u"<h1>", naam, u"</h1>"});
    // The list is opened at once, so each WriteApplicationRow can write a bare list item.
    OpenList(file);
}

void ModernForm::WriteApplicationRow(PageWriter &file, int ProbleemID, const QString &title, const QDate &datum)
{
    file.WriteUtf8Item({u"<li><a href=\"", kb::ProblemPageName(ProbleemID), u"\">", ProblemTitle(title, ProbleemID), u"</a> ", DateText(datum),
                        u"</li>"});
}

void ModernForm::StartIndexPage(PageWriter &file)
{
    const QString site = SiteName(website_);
    WriteTop(file, website_, PageHead{QString(), QStringLiteral("Problemen en oplossingen per applicatie: ") + site, {}});
    file.WriteUtf8Item({u"<h1>", Escaped(site), u"</h1>"});
    // The list waits for the first WriteIndexRow, so an index without applications gets no empty
    // list. The reset matters when one form object writes the index again: without it the rows
    // would stand outside a list.
    indexHasRow_ = false;
}

void ModernForm::WriteIndexRow(PageWriter &file, int ApplicatieID, const QString &typed, const QDate &datum)
{
    const QString naam = ApplicationName(typed, ApplicatieID);
    if (!indexHasRow_) {
        OpenList(file);
        indexHasRow_ = true;
    }
    // value() gives 0 for an application never counted, without adding it. So 0 reads "0
    // problemen" without a link, 1 reads "1 probleem" and 2 reads "2 problemen".
    const int count = problemCounts_.value(ApplicatieID);
    const QString counted = count == 1 ? QStringLiteral("1 probleem") : QStringLiteral("%1 problemen").arg(count);
    // An application without problems has no page to link to.
    const QString name = count > 0 ? QStringLiteral("<a href=\"%1\">%2</a>").arg(kb::ApplicationPageName(ApplicatieID), naam)
                                   : naam;
    file.WriteUtf8Item({u"<li>", name, u" <span class=\"qen-telling\">", counted, u", ", DateText(datum),
                        u"</span></li>"});
}

void ModernForm::WriteSearchPage(SiteRun &run)
{
    PageWriter &file = run.StartPage(QStringLiteral("zoeken.html"));
    WriteTop(file, website_,
             PageHead{QStringLiteral("Zoeken"), QStringLiteral("Zoeken in de problemen en oplossingen van ")
                                                    + SiteName(website_),
                      {PathStep{QStringLiteral("Zoeken"), QString()}}});
    file.WriteUtf8Item(u"<h1>Zoeken</h1>");
    // Stands before the scripts, so the element exists by the time they run.
    file.WriteUtf8Item(u"<div id=\"qen-resultaten\" aria-live=\"polite\"></div>");
    file.WriteUtf8Item(u"<noscript><p>Zoeken vraagt JavaScript; de applicaties en hun problemen staan ook op "
                       u"<a href=\"index.html\">de beginpagina</a>.</p></noscript>");
    file.WriteUtf8Item({u"<script>", SearchScript(), u"</script>"});
    file.WriteUtf8Item(SearchIndexScripts());
    run.EndPage(QString());
}

void ModernForm::EndPage(PageWriter &file, const QString &generalDate)
{
    if (listOpen_)
        file.WriteUtf8Item(u"</ul>");
    // Cleared for the next page, which may have no list and would otherwise end with a stray
    // closing tag.
    listOpen_ = false;
    WriteBottom(file, website_, generalDate);
}

// Counts one problem per call, so a problem reported twice counts twice in the index.
void ModernForm::ProblemListed(int ApplicatieID, const QString &, int, const QString &)
{
    ++problemCounts_[ApplicatieID];
}

}  // namespace modern
