#pragma once
// The modern form of the site's pages: the same pages as the classic form (qenN.html,
// applN.html, index.html, zoeken.html) and the style sheet qen.css, written by the same
// loops of the run, which hand each page's data here instead of writing the classic items.
// It listens to the run to count the problems of every application for the index. A title
// or name that shows no text (empty, or markup only) stands as "Probleem N" or
// "Applicatie N" where a heading or a link needs a text.
#include "settings/WebsiteSettings.h"
#include "site/PageWriter.h"
#include "site/RunObserver.h"
#include "site/ShortDateText.h"

#include <QDate>
#include <QHash>
#include <QString>

class SiteRun;

namespace modern {

struct ProblemPage {
    int ProbleemID = 0;
    int ApplicatieID = 0;
    QString title;  // all texts as stored, markup included
    QString uitwerking;
    QString oplossing;
    QString applicatieNaam;
};

class ModernForm : public RunObserver {
public:
    // problemDates: the date of each problem's last change, by ProbleemID.
    ModernForm(const WebsiteSettings &website, QHash<int, QDate> problemDates)
        : website_(website), problemDates_(std::move(problemDates))
    {
    }

    // qen.css, listed for publishing like a page.
    void WriteStyleSheet(SiteRun &run);
    void WriteProblemPage(PageWriter &file, const ProblemPage &page);
    // The top of an application page, then one row per problem in the page's order.
    void StartApplicationPage(PageWriter &file, int ApplicatieID, const QString &naam);
    void WriteApplicationRow(PageWriter &file, int ProbleemID, const QString &title, const QDate &datum);
    // The top of the index, then one row per application.
    void StartIndexPage(PageWriter &file);
    void WriteIndexRow(PageWriter &file, int ApplicatieID, const QString &naam, const QDate &datum);
    // zoeken.html, whole.
    void WriteSearchPage(SiteRun &run);
    // What ends every page: the list of the page when one is open, the footer and the credit.
    void EndPage(PageWriter &file, const QString &generalDate);

    void ProblemListed(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title) override;

private:
    void OpenList(PageWriter &file);
    QString DateText(const QDate &date);

    WebsiteSettings website_;
    ShortDateText dates_;
    QHash<int, QDate> problemDates_;
    QHash<int, int> problemCounts_;  // by ApplicatieID, as the application pages listed them
    bool listOpen_ = false;
    bool indexHasRow_ = false;
};

}  // namespace modern
