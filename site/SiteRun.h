#pragma once
// What the phases of one generation run share: the database, the run values, the settings
// of this run and the one page being written.
#include "kb/ApplicationChanges.h"
#include "platform/dao/Database.h"
#include "site/CreditFooter.h"
#include "site/LocalPages.h"
#include "site/PageFile.h"
#include "site/PageWrites.h"
#include "site/RunObserver.h"
#include "site/RunValues.h"
#include "site/ShortDateText.h"
#include "site/SiteSettings.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace modern {
class ModernForm;
}

// What an application page shows of one problem.
struct ListedProblem {
    QString applicatieNaam;
    qint16 ApplicatieID;
    int ProbleemID;
    QString title;
    QVariant datum;
};

class SiteRun {
public:
    SiteRun(dao::Database &dbHelp, RunValues &runValues) : dbHelp(dbHelp), runValues(runValues) {}

    // Starts the page strHtmlDir + fileName and lists fileName for publishing.
    PageWriter &StartPage(const QString &fileName);
    // Ends the open page with footer and the credit footer and writes it to its file; in the
    // modern form with the form's own end instead.
    void EndPage(const QString &footer);
    // Lists fileName for publishing, the first step of StartPage; throws when the program
    // is ending.
    void ListPage(const QString &fileName);
    // After ListPage: the whole page fileName (classic form) made by a writer thread: build
    // writes its items, then footer and the credit footer follow, as EndPage writes them.
    void HandPage(const QString &fileName, PageWrites::Builder build, const QString &footer);
    // The path of a page in the html directory.
    QString PagePath(const QString &fileName) const { return runValues.strHtmlDir + fileName; }

    // Tell every observer.
    template <typename Call>
    void Notify(Call call)
    {
        for (RunObserver *observer : observers)
            call(*observer);
    }

    dao::Database &dbHelp;
    RunValues &runValues;
    SiteSettings settings;
    PageWrites writes;  // before page, which hands its pages to them
    PageFile page{&writes};
    ShortDateText dates;
    CreditClock clock;
    bool zoeken = false;  // the site has its search page and index
    // What the html directory holds.
    LocalPages local;
    // With ftp: the files the server holds, when known; problem pages it lacks are made too.
    std::optional<QSet<QString>> serverPages;
    // With ftp: the files the publisher's record says an earlier run put there.
    QSet<QString> recordedFiles;
    // When every problem page is written again for a new page form: the problems saved since
    // the cut-off, the only ones that changed their application. Null: every page counts.
    const QSet<int> *changedProblems = nullptr;
    // The applications whose pages this run makes; none: every one.
    std::optional<QSet<int>> applicationPages;
    // The observers hear of every problem listed, also on pages that are not made again.
    // The search index needs no such listing: it reads what the pages not made list.
    bool everyListing = false;
    // Every problem as the application pages list it, in no particular order, when the
    // problem pages read every problem of the knowledge base: the application pages then
    // need not read them again. None: they read them.
    std::optional<std::vector<ListedProblem>> everyProblem;
    kb::ApplicationChanges::Record pageRecord;  // as the run found it
    QString pageSources;  // the digest of what the pages are made from besides the problems
    modern::ModernForm *modern = nullptr;  // the modern form writes the pages; none: the classic form
    std::vector<RunObserver *> observers;
};
