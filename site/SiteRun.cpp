#include "site/SiteRun.h"

PageWriter &SiteRun::StartPage(const QString &fileName)
{
    page.Create(PagePath(fileName));
    runValues.astrUploadFiles.append(fileName);
    return page.Writer();
}

void SiteRun::EndPage(const QString &footer)
{
    PageWriter &writer = page.Writer();
    writer.WriteItem(footer);
    WriteCreditFooter(writer, clock.Now());
    page.Close();
}
