#include "site/ProblemPages.h"

#include "site/ChangedProblems.h"
#include "site/SiteError.h"
#include "site/modern/ModernForm.h"

namespace {

// True when the server lacks the page of a problem: then the pages of those not changed
// since the cut-off date are written too, where missing.
bool ServerLacksProblemPages(SiteRun &run)
{
    if (!run.serverPages)
        return false;
    auto ids = run.dbHelp.OpenRecordset(QStringLiteral("SELECT ProbleemID FROM Probleem"));
    bool lacks = false;
    while (!ids->Eof() && !lacks) {
        lacks = !run.serverPages->contains(QStringLiteral("qen%1.html").arg(ids->Value(0).toInt()));
        ids->MoveNext();
    }
    ids->Close();
    return lacks;
}

qsizetype ProblemCount(SiteRun &run)
{
    auto rs = run.dbHelp.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Probleem"));
    const qsizetype count = rs->Value(0).toLongLong();
    rs->Close();
    return count;
}

}  // namespace

void WriteProblemItems(PageWriter &file, QStringView title, QStringView uitwerking, QStringView oplossing,
                       int ApplicatieID, QStringView applicatieNaam)
{
    const QString applFile = QStringLiteral("appl%1.html").arg(ApplicatieID);
    file.WriteItem({u"<tr><td><center><strong> * ", title, u" * </strong></center></td></tr>"});
    file.WriteItem({u"<tr><td>", uitwerking, u"</td></tr>"});
    file.WriteItem({u"<tr><td>", oplossing, u"</td></tr>"});
    file.WriteItem(u"<tr><td><center>Terug naar <a href=\"");
    file.WriteItem({applFile, u"\">"});
    file.WriteItem({applicatieNaam, u"</a></center></td></tr>"});
}

int WriteProblemPages(SiteRun &run, ApplicatieTable &applicaties, const QDate &today)
{
    const bool fillGaps = ServerLacksProblemPages(run);
    const QDate cutOff = run.settings.Verwerking;
    // The texts are read only of the pages to make: the changed ones and, filling gaps, those
    // the server lacks.
    const ChangedProblems::Wanted missingOrChanged = [&](int ProbleemID, const QDate &Datum) {
        return Datum > cutOff || !run.serverPages->contains(QStringLiteral("qen%1.html").arg(ProbleemID));
    };
    // Nobody reads the texts on this thread: the writer threads decode them as they make the
    // pages.
    const bool textsHere = run.modern || !run.observers.empty();
    ChangedProblems problems(run.dbHelp, fillGaps ? QDate(1900, 1, 1) : cutOff, 256,
                             fillGaps ? missingOrChanged : ChangedProblems::Wanted(), textsHere);
    // Making every application page, the listing is kept when it turns out to hold every
    // problem.
    std::vector<ListedProblem> listed;
    bool listing = !run.applicationPages;
    ChangedProblem problem;
    int count = 0;
    while (problems.Next(problem)) {
        const qint16 ProbleemID = static_cast<qint16>(problem.ProbleemID);
        const qint16 ApplicatieID = static_cast<qint16>(problem.ApplicatieID);
        const QString fileName = QStringLiteral("qen%1.html").arg(ProbleemID);
        const bool changed = !fillGaps || problem.Datum > cutOff;
        if (run.modern)
            run.StartPage(fileName);
        else
            run.ListPage(fileName);
        const QString applicatieNaam = [&] {
            try {
                return applicaties.GetApplicationName(ApplicatieID);
            } catch (const SiteError &error) {
                throw SiteError(QStringLiteral("Probleem %1 (pagina '%2'): %3")
                                    .arg(ProbleemID)
                                    .arg(run.PagePath(fileName), error.Message()));
            }
        }();
        const QString &title = problem.title;
        const QString &uitwerking = problem.uitwerking;
        const QString &oplossing = problem.oplossing;
        if (run.modern) {
            PageWriter &file = run.page.Writer();
            run.modern->WriteProblemPage(file, {ProbleemID, ApplicatieID, title, uitwerking, oplossing, applicatieNaam});
            run.EndPage(run.settings.paginafooter);
        } else {
            // The texts are most of the site: a writer thread encodes them.
            run.HandPage(
                fileName,
                [header = run.settings.paginaheader, texts = problem, ApplicatieID,
                 applicatieNaam](PageWriter &file) {
                    // Decoded into a copy that goes here: memory is let go of by the thread
                    // that took it, not by the other (which would have them wait for each other).
                    const ChangedProblem decoded = texts.Decoded();
                    file.WriteItem(header);
                    WriteProblemItems(file, decoded.title, decoded.uitwerking, decoded.oplossing, ApplicatieID,
                                      applicatieNaam);
                },
                run.settings.paginafooter);
        }
        run.Notify([&](RunObserver &o) { o.ProblemPageWritten(ProbleemID, ApplicatieID, title, uitwerking, oplossing); });
        listing = listing && problem.Datum.isValid();  // else the application pages say what is wrong
        if (listing)
            listed.push_back({applicatieNaam, ApplicatieID, problem.ProbleemID,
                              problem.undecoded ? QString::fromUtf8(problem.titleUtf8) : title, problem.Datum});

        if (changed && (!run.changedProblems || run.changedProblems->contains(ProbleemID)))
            applicaties.StampApplicatieDatum(ApplicatieID, today);
        ++count;
    }
    if (listing && qsizetype(listed.size()) == ProblemCount(run))
        run.everyProblem = std::move(listed);
    return count;
}
