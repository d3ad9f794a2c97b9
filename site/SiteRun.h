#pragma once
// What the phases of one generation run share: the database, the run values, the settings
// of this run and the one page being written.
#include "platform/dao/Database.h"
#include "site/CreditFooter.h"
#include "site/PageFile.h"
#include "site/RunObserver.h"
#include "site/RunValues.h"
#include "site/ShortDateText.h"
#include "site/SiteSettings.h"

#include <QSet>
#include <optional>
#include <vector>

class SiteRun {
public:
    SiteRun(dao::Database &dbHelp, RunValues &runValues) : dbHelp(dbHelp), runValues(runValues) {}

    // Starts the page strHtmlDir + fileName and lists fileName for publishing.
    PageWriter &StartPage(const QString &fileName);
    // Ends the open page with footer and the credit footer and writes it to its file.
    void EndPage(const QString &footer);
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
    PageFile page;
    ShortDateText dates;
    CreditClock clock;
    bool zoeken = false;  // the site has its search page and index
    // With ftp: the files the server holds, when known; problem pages it lacks are made too.
    std::optional<QSet<QString>> serverPages;
    std::vector<RunObserver *> observers;
};
