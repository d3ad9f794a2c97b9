#include "site/ApplicationPages.h"

#include "kb/Statements.h"
#include "site/SiteError.h"

#include <optional>

int WriteApplicationPages(SiteRun &run)
{
    // One row per problem, by application name and title; a page per application, opened
    // at its first row and closed at the first row of the next. The schema's index on
    // (ApplicatieID, Probleem) lets the engine deliver this order without sorting.
    auto rs = run.dbHelp.OpenRecordset(kb::kSqlAllProblemsWithApplication);
    std::optional<qint16> openPage;
    int count = 0;
    while (!rs->Eof()) {
        const QString applicatieNaam = rs->Value(0).toString();
        const qint16 ApplicatieID = static_cast<qint16>(rs->Value(1).toInt());
        const int ProbleemID = rs->Value(2).toInt();
        const QString fileName = QStringLiteral("appl%1.html").arg(ApplicatieID);
        if (!openPage || *openPage != ApplicatieID) {
            if (openPage)
                run.EndPage(run.settings.paginafooter);
            ++count;
            PageWriter &file = run.StartPage(fileName);
            file.WriteItem(run.settings.paginaheader);
            file.WriteItem({u"<tr><td colspan=2><center><strong> * ", applicatieNaam, u" * </strong></center></td></tr>"});
        }
        const QVariant datum = rs->Value(4);
        if (datum.typeId() != QMetaType::QDate)
            throw SiteError(QStringLiteral("Probleem %1 van applicatie '%2' heeft geen Datum (pagina '%3').")
                                .arg(ProbleemID)
                                .arg(applicatieNaam, run.PagePath(fileName)));
        PageWriter &file = run.page.Writer();
        file.WriteItem(u"<tr><td><A HREF=\"");
        file.WriteItem({QStringLiteral("qen%1.html").arg(ProbleemID), u"\">"});
        const QString title = rs->Value(3).toString();
        file.WriteItem(title);
        file.WriteItem({u"</A></td><td align=right>", QStringView(run.dates.Text(datum.toDate())).trimmed(),
                        u"</td></tr>"});
        run.Notify([&](RunObserver &o) { o.ProblemListed(ApplicatieID, applicatieNaam, ProbleemID, title); });
        openPage = ApplicatieID;
        rs->MoveNext();
    }
    if (openPage)
        run.EndPage(run.settings.paginafooter);
    rs->Close();
    return count;
}
