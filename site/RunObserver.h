#pragma once
// What the phases of a run tell the parts that follow the whole run (the search index, the
// check of typed HTML): the texts of each problem page written, every problem listed on an
// application page, every application listed on the index page and every page deleted.
#include <QString>

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void ProblemPageWritten(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                                    const QString &oplossing)
    {
        (void)ProbleemID, (void)ApplicatieID, (void)title, (void)uitwerking, (void)oplossing;
    }
    virtual void ProblemListed(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title)
    {
        (void)ApplicatieID, (void)applicatieNaam, (void)ProbleemID, (void)title;
    }
    virtual void ApplicationListed(int ApplicatieID, const QString &naam) { (void)ApplicatieID, (void)naam; }
    // A page of the site that the run deleted from htmldirectory ("appl3.html").
    virtual void PageDeleted(const QString &name) { (void)name; }
};
