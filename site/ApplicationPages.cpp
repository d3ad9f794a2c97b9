#include "site/ApplicationPages.h"

#include "kb/NameFolding.h"
#include "kb/Statements.h"
#include "site/SiteError.h"
#include "site/modern/ModernForm.h"

#include <algorithm>
#include <optional>

namespace {

using ProblemRow = ListedProblem;

// The rows in the order a Dutch reader expects: by application name, then by title, each by
// the Dutch alphabet. The engine sorts by code point, which puts "Ézel" after "Zebra"; the
// rows stay the statement's, only their order is the program's. Rows alike in both keep
// the order they came in.
void SortDutch(std::vector<ProblemRow> &rows)
{
    kb::StableSortDutch(rows, [](const ProblemRow &row) { return row.title; });
    kb::StableSortDutch(rows, [](const ProblemRow &row) { return row.applicatieNaam; });
}

std::vector<ProblemRow> RowsInDutchOrder(dao::Recordset &rs)
{
    std::vector<ProblemRow> rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows.push_back(ProblemRow{rs.Value(0).toString(), static_cast<qint16>(rs.Value(1).toInt()),
                                  rs.Value(2).toInt(), rs.Value(3).toString(), rs.Value(4)});
    SortDutch(rows);
    return rows;
}

// The problem pages' listing in the statement's order, without asking the engine again.
std::vector<ProblemRow> ListingInDutchOrder(std::vector<ProblemRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const ProblemRow &a, const ProblemRow &b) {
        const QDate da = a.datum.toDate(), db = b.datum.toDate();
        return da != db ? da < db : a.ProbleemID < b.ProbleemID;
    });
    SortDutch(rows);
    return rows;
}

void StartApplicationPage(SiteRun &run, qint16 ApplicatieID, const QString &applicatieNaam)
{
    PageWriter &file = run.StartPage(QStringLiteral("appl%1.html").arg(ApplicatieID));
    if (run.modern) {
        run.modern->StartApplicationPage(file, ApplicatieID, applicatieNaam);
    } else {
        file.WriteItem(run.settings.paginaheader);
        file.WriteItem({u"<tr><td colspan=2><center><strong> * ", applicatieNaam, u" * </strong></center></td></tr>"});
    }
}

void WriteApplicationRow(SiteRun &run, const ProblemRow &row)
{
    const QVariant &datum = row.datum;
    if (datum.typeId() != QMetaType::QDate)
        throw SiteError(QStringLiteral("Probleem %1 van applicatie '%2' heeft geen Datum (pagina '%3').")
                            .arg(row.ProbleemID)
                            .arg(row.applicatieNaam, run.PagePath(QStringLiteral("appl%1.html").arg(row.ApplicatieID))));
    PageWriter &file = run.page.Writer();
    if (run.modern) {
        run.modern->WriteApplicationRow(file, row.ProbleemID, row.title, datum.toDate());
    } else {
        file.WriteItem(u"<tr><td><A HREF=\"");
        file.WriteItem({QStringLiteral("qen%1.html").arg(row.ProbleemID), u"\">"});
        file.WriteItem(row.title);
        file.WriteItem({u"</A></td><td align=right>", QStringView(run.dates.Text(datum.toDate())).trimmed(),
                        u"</td></tr>"});
    }
}

}  // namespace

int WriteApplicationPages(SiteRun &run)
{
    // One row per problem, by application name and title; a page per application, opened
    // at its first row and closed at the first row of the next. Only the applications whose
    // page is made are read, unless the observers hear of every problem listed.
    const bool everyPage = !run.applicationPages;
    std::vector<ProblemRow> rows;
    if (everyPage && run.everyProblem) {
        rows = ListingInDutchOrder(std::move(*run.everyProblem));
        run.everyProblem.reset();
    } else if (everyPage || run.everyListing) {
        auto rs = run.dbHelp.OpenRecordset(kb::kSqlAllProblemsWithApplication);
        rows = RowsInDutchOrder(*rs);
        rs->Close();
    } else if (!run.applicationPages->isEmpty()) {
        QVariantList ids;
        for (int id : *run.applicationPages)
            ids.append(id);
        auto rs = run.dbHelp.OpenRecordset(kb::SqlProblemsOfApplicationsWithIds(int(ids.size())), ids);
        rows = RowsInDutchOrder(*rs);
        rs->Close();
    }
    std::optional<qint16> openPage;
    int count = 0;
    for (const ProblemRow &row : rows) {
        const QString &applicatieNaam = row.applicatieNaam;
        const qint16 ApplicatieID = row.ApplicatieID;
        const int ProbleemID = row.ProbleemID;
        if (everyPage || run.applicationPages->contains(ApplicatieID)) {
            if (!openPage || *openPage != ApplicatieID) {
                if (openPage)
                    run.EndPage(run.settings.paginafooter);
                ++count;
                StartApplicationPage(run, ApplicatieID, applicatieNaam);
            }
            WriteApplicationRow(run, row);
            openPage = ApplicatieID;
        }
        run.Notify([&](RunObserver &o) { o.ProblemListed(ApplicatieID, applicatieNaam, ProbleemID, row.title); });
    }
    if (openPage)
        run.EndPage(run.settings.paginafooter);
    return count;
}
