#include "site/SiteRun.h"

#include "site/SiteError.h"
#include "site/modern/ModernForm.h"
#include "util/EventWait.h"

PageWriter &SiteRun::StartPage(const QString &fileName)
{
    // Between two pages is a safe point to stop at: every page on disk is whole.
    if (EventWait::StopRequested())
        throw SiteError(QStringLiteral("Het programma wordt afgesloten."));
    page.Create(PagePath(fileName), !folderKnown || onDisk.contains(fileName));
    runValues.astrUploadFiles.append(fileName);
    return page.Writer();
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
