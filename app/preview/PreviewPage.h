#pragma once
// The page of a problem as a run would publish it, for the preview: in the classic form the
// page header and footer of the settings around the items the run writes, and the credit
// footer; in the modern form the page its writer makes. Invisible
// anchors mark where the elaboration and the solution begin and end, so the preview can
// scroll to the part being edited.
#include "settings/WebsiteSettings.h"

#include <QString>

struct PreviewTexts {
    QString applicationName;
    QString title;
    QString elaboration;
    QString solution;
};

// The anchors: before the elaboration, before the solution, after the solution.
inline const QString kPreviewElaboration = QStringLiteral("voorbeeld-uitwerking");
inline const QString kPreviewSolution = QStringLiteral("voorbeeld-oplossing");
inline const QString kPreviewEnd = QStringLiteral("voorbeeld-einde");

// The page, read back as a browser reads its bytes (Windows-1252, or UTF-8 in the modern form).
QString PreviewPageHtml(const QString &paginaheader, const QString &paginafooter, const WebsiteSettings &website,
                        const PreviewTexts &texts, int ApplicatieID, const QString &generalDate);
