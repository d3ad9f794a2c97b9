#include "app/preview/PreviewPage.h"

#include "site/CreditFooter.h"
#include "site/PageWriter.h"
#include "site/ProblemPages.h"
#include "site/Windows1252.h"

namespace {

QString Anchor(const QString &name)
{
    return QStringLiteral("<a name=\"%1\"></a>").arg(name);
}

}  // namespace

QString PreviewPageHtml(const QString &paginaheader, const QString &paginafooter, const PreviewTexts &texts,
                        int ApplicatieID, const QString &generalDate)
{
    QByteArray bytes;
    PageWriter page(bytes);
    page.WriteItem(paginaheader);
    WriteProblemItems(page, texts.title, Anchor(kPreviewElaboration) + texts.elaboration,
                      Anchor(kPreviewSolution) + texts.solution + Anchor(kPreviewEnd), ApplicatieID,
                      texts.applicationName);
    page.WriteItem(paginafooter);
    WriteCreditFooter(page, generalDate);
    return Windows1252::Decode(bytes);
}
