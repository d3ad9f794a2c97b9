#pragma once
// The check of the HTML the help desk typed: what in a typed text breaks the page it is
// written into. The page puts every typed text inside its own table (a problem's texts in
// <tr><td>...</td></tr>, titles and names inside <A>...</A> or <strong>), so a text must not
// close that structure, and must not leave open what it opened, or the rest of the page
// (the way back, the footer) lands inside it. Links to problem and application pages must
// point at pages the site has, and no page of a run may link to a page the run deleted. The
// check only reports: pages are written as typed.
#include "site/RunObserver.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// How bad a finding is; the order is the order of the report, worst first.
enum class HtmlFault {
    OpenComment,        // "<!--" without "-->": the rest of the page disappears
    UnendedTag,         // "<" of a tag without its ">": the page's next tag is swallowed
    ClosesPageTable,    // </TABLE>, </TR> or </TD> the text did not open
    LeavesTableOpen,    // <TABLE>, <TR> or <TD> not closed
    LeavesMarkupOpen,   // <A>, <FONT>, <B>, <I>, <U> or <UL> not closed
    DeadLink,           // a link to a qenN.html or applN.html the site does not have
    MissingImage,       // an <IMG> of afb/N that the knowledge base does not hold
};

struct HtmlLink {
    bool problemPage = false;  // qenN.html; else applN.html
    int id = 0;
    QString href;
};

struct FragmentFinding {
    HtmlFault fault;
    QString what;  // Dutch, e.g. "sluit de tabel van de pagina met </TD>"
};

struct FragmentCheck {
    QVector<FragmentFinding> findings;
    QVector<HtmlLink> links;  // to problem and application pages, for checking once the site is known
};

// The faults of one typed text and its links to pages of the site.
FragmentCheck CheckFragment(QStringView html);

// One finding of a run or of helpqen --check.
struct HtmlFinding {
    HtmlFault fault;
    int ProbleemID = 0;    // 0 for an application's name
    int ApplicatieID = 0;
    QString title;         // the problem's title, or the application's name
    QString field;         // "de titel", "de uitwerking", "de oplossing", "de naam"
    QString what;

    // "Probleem 12 "Printer": de oplossing sluit de tabel van de pagina met </TD>"
    QString Text() const;
};

// Collects the findings of the texts of a run (or of the whole knowledge base) and checks
// the links once every page of the site is known. As the observer of a run it checks the
// texts of every page the run writes.
class HtmlChecker : public RunObserver {
public:
    // The ids of table Afbeelding: an image a text shows that is not among them is a finding.
    void KnowImages(QSet<int> storedImages) { storedImages_ = std::move(storedImages); }
    void ProblemPageWritten(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                            const QString &oplossing) override
    {
        CheckProblem(ProbleemID, ApplicatieID, title, uitwerking, oplossing);
    }
    void ProblemListed(int ApplicatieID, const QString &applicatieNaam, int ProbleemID, const QString &title) override
    {
        SitePage(ProbleemID, ApplicatieID);
        CheckProblemTitle(ProbleemID, ApplicatieID, title);
        CheckApplicationName(ApplicatieID, applicatieNaam);
    }
    void ApplicationListed(int ApplicatieID, const QString &naam) override;
    void PageDeleted(const QString &name) override;

    void CheckProblem(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                      const QString &oplossing);
    void CheckProblemTitle(int ProbleemID, int ApplicatieID, const QString &title);
    void CheckApplicationName(int ApplicatieID, const QString &naam);
    // The pages the site has: a problem page for every problem with an application, an
    // application page for every application with problems.
    void SitePage(int ProbleemID, int ApplicatieID);

    // Every finding, worst first, then by problem and application.
    QVector<HtmlFinding> Findings() const;

private:
    void Add(int ProbleemID, int ApplicatieID, const QString &title, const QString &field, const QString &text,
             bool collectLinks);

    QVector<HtmlFinding> findings_;
    struct PendingLink {
        HtmlFinding finding;
        HtmlLink link;
    };
    QVector<PendingLink> links_;
    struct PendingImage {
        HtmlFinding finding;
        int id = 0;
    };
    QVector<PendingImage> images_;
    QSet<int> storedImages_;
    QSet<int> checkedTitles_;
    QSet<int> checkedNames_;
    QSet<int> problemPages_;
    QSet<int> applicationPages_;
    QSet<QString> deletedPages_;
    struct IndexLink {
        int ApplicatieID;
        QString naam;
    };
    QVector<IndexLink> indexLinks_;  // the index page's links to application pages
};

// The report of a run's findings: at most limit lines, worst first, and the total.
QStringList FindingsReport(const QVector<HtmlFinding> &findings, int limit = 20);
