#pragma once
// The page of a problem as a run would publish it, for the preview: the page header and
// footer of the settings around the items the run writes, and the credit footer. Invisible
// anchors mark where the elaboration and the solution begin and end, so the preview can
// scroll to the part being edited.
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

// The page, read back as a browser reads its Windows-1252 bytes.
QString PreviewPageHtml(const QString &paginaheader, const QString &paginafooter, const PreviewTexts &texts,
                        int ApplicatieID, const QString &generalDate);
