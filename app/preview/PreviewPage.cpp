/*
 * Builds the preview's HTML by letting the site's own page writers fill a byte array in memory,
 * then decoding those bytes to a QString. The website settings choose between a modern and a
 * classic route, and each route decodes with the encoding its writer uses. Both set the anchors
 * directly against the texts, where the preview's scrolling looks them up by name.
 */
#include "app/preview/PreviewPage.h"

#include "site/CreditFooter.h"
#include "site/PageWriter.h"
#include "site/ProblemPages.h"
#include "site/Windows1252.h"
#include "site/modern/ModernForm.h"

namespace {

QString Anchor(const QString &name)
{
    return QStringLiteral("<a name=\"%1\"></a>").arg(name);
}

}  // namespace

QString PreviewPageHtml(const QString &paginaheader, const QString &paginafooter, const WebsiteSettings &website,
                        const PreviewTexts &texts, int ApplicatieID, const QString &generalDate)
{
    QByteArray bytes;
    PageWriter page(bytes);
    if (website.vorm == PageForm::Modern) {
        modern::ModernForm form(website, {});
        form.WriteProblemPage(page, {0, ApplicatieID, texts.title, Anchor(kPreviewElaboration) + texts.elaboration,
                                     Anchor(kPreviewSolution) + texts.solution + Anchor(kPreviewEnd),
                                     texts.applicationName});
        form.EndPage(page, generalDate);
        return QString::fromUtf8(bytes);
    }
    page.WriteItem(paginaheader);
    // The end anchor travels inside the solution text, so it stands before whatever the writer
    // puts below the solution.
    WriteProblemItems(page, texts.title, Anchor(kPreviewElaboration) + texts.elaboration,
                      Anchor(kPreviewSolution) + texts.solution + Anchor(kPreviewEnd), ApplicatieID,
                      texts.applicationName);
    page.WriteItem(paginafooter);
    WriteCreditFooter(page, generalDate);
    return Windows1252::Decode(bytes);
}
