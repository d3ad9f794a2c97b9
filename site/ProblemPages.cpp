#include "site/ProblemPages.h"

#include "kb/Statements.h"
#include "site/SiteError.h"
#include "site/modern/ModernForm.h"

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
    auto rs = run.dbHelp.OpenRecordset(kb::SqlProblemsChangedSince(run.settings.Verwerking));
    const int idPos = rs->FieldPosition(QStringLiteral("ProbleemID"));
    const int titlePos = rs->FieldPosition(QStringLiteral("Probleem"));
    const int uitwerkingPos = rs->FieldPosition(QStringLiteral("Uitwerking"));
    const int oplossingPos = rs->FieldPosition(QStringLiteral("Oplossing"));
    const int applicatiePos = rs->FieldPosition(QStringLiteral("ApplicatieID"));

    int count = 0;
    while (!rs->Eof()) {
        const qint16 ProbleemID = static_cast<qint16>(rs->Value(idPos).toInt());
        const qint16 ApplicatieID = static_cast<qint16>(rs->Value(applicatiePos).toInt());
        const QString fileName = QStringLiteral("qen%1.html").arg(ProbleemID);
        PageWriter &file = run.StartPage(fileName);

        const QString applicatieNaam = [&] {
            try {
                return applicaties.GetApplicationName(ApplicatieID);
            } catch (const SiteError &error) {
                throw SiteError(QStringLiteral("Probleem %1 (pagina '%2'): %3")
                                    .arg(ProbleemID)
                                    .arg(run.PagePath(fileName), error.Message()));
            }
        }();
        const QString title = rs->Value(titlePos).toString();
        const QString uitwerking = rs->Value(uitwerkingPos).toString();
        const QString oplossing = rs->Value(oplossingPos).toString();
        if (run.modern) {
            run.modern->WriteProblemPage(file, {ProbleemID, ApplicatieID, title, uitwerking, oplossing, applicatieNaam});
        } else {
            file.WriteItem(run.settings.paginaheader);
            WriteProblemItems(file, title, uitwerking, oplossing, ApplicatieID, applicatieNaam);
        }
        run.EndPage(run.settings.paginafooter);
        run.Notify([&](RunObserver &o) { o.ProblemPageWritten(ProbleemID, ApplicatieID, title, uitwerking, oplossing); });

        if (!run.changedProblems || run.changedProblems->contains(ProbleemID))
            applicaties.StampApplicatieDatum(ApplicatieID, today);
        ++count;
        rs->MoveNext();
    }
    rs->Close();
    return count;
}
