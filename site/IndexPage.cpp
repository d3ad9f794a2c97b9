/*
 * Writes index.html with one row per application and returns the number of rows for the status
 * text. It reads the applications into memory, leaves out those about to lose their page, sorts
 * the rest and writes them in the classic or modern form. It runs after the problem pages, whose
 * ApplicatieDatum stamps it shows, and before the removed pages are deleted.
 */
#include "site/IndexPage.h"

#include "kb/NameFolding.h"
#include "kb/Statements.h"
#include "site/RemovedPages.h"
#include "site/SearchPage.h"
#include "site/SiteError.h"
#include "site/modern/ModernForm.h"

int WriteIndexPage(SiteRun &run)
{
    const QString fileName = QStringLiteral("index.html");
    PageWriter &file = run.StartPage(fileName);
    if (run.modern) {
        run.modern->StartIndexPage(file);
    } else {
        file.WriteItem(run.settings.indexheader);
        if (run.zoeken)
            file.WriteItem(SearchFormRow());
        file.WriteItem(u"<TR><TD WIDTH =10%> </TD><TD WIDTH=70%> </TD><TD WIDTH=10%> </TD></TR>");
    }

    struct ApplicationRow {
        int ApplicatieID;
        QString naam;
        QVariant datum;
    };
    // The rows are collected before any is written, because the final order is only known after
    // the sort.
    std::vector<ApplicationRow> rows;
    // An application whose page this run deletes is not listed: its link would be dead.
    const QSet<int> losingTheirPage = ApplicationsLosingTheirPage(run);
    auto rs = run.dbHelp.OpenRecordset(kb::kSqlAllApplications);
    for (; !rs->Eof(); rs->MoveNext())
        if (!losingTheirPage.contains(rs->Value(0).toInt()))
            rows.push_back(ApplicationRow{rs->Value(0).toInt(), rs->Value(1).toString(), rs->Value(2)});
    rs->Close();
    // The engine orders by code point; the index lists the names by the Dutch alphabet.
    kb::StableSortDutch(rows, [](const ApplicationRow &row) { return row.naam; });
    int count = 0;
    for (const ApplicationRow &row : rows) {
        const int ApplicatieID = row.ApplicatieID;
        const QString &naam = row.naam;
        const QVariant &datum = row.datum;
        // A date held as anything but a QDate, a missing one included, stops the whole run here,
        // before EndPage, so no index with a gap is finished.
        if (datum.typeId() != QMetaType::QDate)
            throw SiteError(QStringLiteral("Applicatie '%1' (ApplicatieID %2) heeft geen ApplicatieDatum (pagina '%3').")
                                .arg(naam)
                                .arg(ApplicatieID)
                                .arg(run.PagePath(fileName)));
        if (run.modern) {
            run.modern->WriteIndexRow(file, ApplicatieID, naam, datum.toDate());
        } else {
            file.WriteItem(u"<tr><td><IMG SRC=\"/images/lightball.gif\"></td><td><A HREF=\"");
            file.WriteItem({QStringLiteral("appl%1.html").arg(ApplicatieID), u"\">"});
            file.WriteItem(naam);
            file.WriteItem({u"</A></td><td>", run.dates.Text(datum.toDate()), u"</td></tr>"});
        }
        // Observers hear of an application only once its row is written; HtmlChecker uses this to
        // match the index's links against the deleted pages.
        run.Notify([&](RunObserver &o) { o.ApplicationListed(ApplicatieID, naam); });
        ++count;
    }
    run.EndPage(run.settings.indexfooter);
    return count;
}
