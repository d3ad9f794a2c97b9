#include "site/ApplicationPages.h"

#include "kb/Statements.h"
#include "site/SiteError.h"

namespace {

// The problem rows of one application page: link, title and date of each.
void WriteProblemRows(SiteRun &run, dao::Recordset &rs, const QString &applicatieNaam, const QString &fileName)
{
    PageWriter &file = run.page.Writer();
    while (!rs.Eof()) {
        const int ProbleemID = rs.Value(0).toInt();
        const QVariant datum = rs.Value(2);
        if (datum.typeId() != QMetaType::QDate)
            throw SiteError(QStringLiteral("Probleem %1 van applicatie '%2' heeft geen Datum (pagina '%3').")
                                .arg(ProbleemID)
                                .arg(applicatieNaam, run.PagePath(fileName)));
        file.WriteItem(u"<tr><td><A HREF=\"");
        file.WriteItem({QStringLiteral("qen%1.html").arg(ProbleemID), u"\">"});
        file.WriteItem(rs.Value(1).toString());
        file.WriteItem({u"</A></td><td align=right>", QStringView(run.dates.Text(datum.toDate())).trimmed(),
                        u"</td></tr>"});
        rs.MoveNext();
    }
}

}  // namespace

int WriteApplicationPages(SiteRun &run)
{
    // Application by application in name order, each with its problems by title: the rows
    // of the join of both tables in its order, without sorting the whole knowledge base.
    auto rsApplicaties = run.dbHelp.OpenRecordset(kb::kSqlAllApplications);
    int count = 0;
    while (!rsApplicaties->Eof()) {
        const qint16 ApplicatieID = static_cast<qint16>(rsApplicaties->Value(0).toInt());
        auto rs = run.dbHelp.OpenRecordset(kb::kSqlProblemListOfApplication, {int(ApplicatieID)});
        if (!rs->Eof()) {
            const QString applicatieNaam = rsApplicaties->Value(1).toString();
            const QString fileName = QStringLiteral("appl%1.html").arg(ApplicatieID);
            ++count;
            PageWriter &file = run.StartPage(fileName);
            file.WriteItem(run.settings.paginaheader);
            file.WriteItem({u"<tr><td colspan=2><center><strong> * ", applicatieNaam, u" * </strong></center></td></tr>"});
            WriteProblemRows(run, *rs, applicatieNaam, fileName);
            run.EndPage(run.settings.paginafooter);
        }
        rs->Close();
        rsApplicaties->MoveNext();
    }
    rsApplicaties->Close();
    return count;
}
