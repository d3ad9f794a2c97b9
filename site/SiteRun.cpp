/*
 * Takes a page from its name to its file. The name goes on the upload list first; then the page is
 * either filled between StartPage and EndPage, or built later by a writer thread through HandPage.
 */
#include "site/SiteRun.h"

#include "site/SiteError.h"
#include "site/modern/ModernForm.h"
#include "util/EventWait.h"

void SiteRun::ListPage(const QString &fileName)
{
    // Between two pages is a safe point to stop at: every page on disk is whole.
    if (EventWait::StopRequested())
        throw SiteError(QStringLiteral("Het programma wordt afgesloten."));
    runValues.astrUploadFiles.append(fileName);
}

PageWriter &SiteRun::StartPage(const QString &fileName)
{
    ListPage(fileName);
    page.Create(PagePath(fileName), local.MayHold(fileName));
    return page.Writer();
}

void SiteRun::HandPage(const QString &fileName, PageWrites::Builder build, const QString &footer)
{
    // The time is read here and copied into the closure, so the footer shows when the page was
    // handed over, not when a thread got to it.
    writes.Build(
        PagePath(fileName),
        [build = std::move(build), footer, now = clock.Now()](PageWriter &writer) {
            build(writer);
            writer.WriteItem(footer);
            WriteCreditFooter(writer, now);
        },
        local.MayHold(fileName));
}

void SiteRun::EndPage(const QString &footer)
{
    PageWriter &writer = page.Writer();
    if (modern) {
        modern->EndPage(writer, clock.Now());
    } else {
        writer.WriteItem(footer);
        WriteCreditFooter(writer, clock.Now());
    }
    page.Close();
}
