#include "site/ApplicationPages.h"

#include "kb/Statements.h"
#include "site/SiteError.h"

int WriteApplicationPages(SiteRun &run)
{
    auto rs = run.dbHelp.OpenRecordset(kb::kSqlProblemListWithApplication);
    const int naamPos = rs->FieldPosition(QStringLiteral("ApplicatieNaam"));
    const int applicatiePos = rs->FieldPosition(QStringLiteral("ApplicatieID"));
    const int idPos = rs->FieldPosition(QStringLiteral("ProbleemID"));
    const int titlePos = rs->FieldPosition(QStringLiteral("Probleem"));
    const int datumPos = rs->FieldPosition(QStringLiteral("Datum"));

    int count = 0;
    qint16 openId = 0;
    QString fileName;
    while (!rs->Eof()) {
        const qint16 ApplicatieID = static_cast<qint16>(rs->Value(applicatiePos).toInt());
        if (!run.page.IsOpen() || ApplicatieID != openId) {
            if (run.page.IsOpen())
                run.EndPage(run.settings.paginafooter);
            ++count;
            fileName = QStringLiteral("appl%1.html").arg(ApplicatieID);
            PageWriter &file = run.StartPage(fileName);
            file.WriteItem(run.settings.paginaheader);
            file.WriteItem({u"<tr><td colspan=2><center><strong> * ", rs->Value(naamPos).toString(),
                            u" * </strong></center></td></tr>"});
        }
        const int ProbleemID = rs->Value(idPos).toInt();
        const QVariant datum = rs->Value(datumPos);
        if (datum.typeId() != QMetaType::QDate)
            throw SiteError(QStringLiteral("Probleem %1 van applicatie '%2' heeft geen Datum (pagina '%3').")
                                .arg(ProbleemID)
                                .arg(rs->Value(naamPos).toString(), run.PagePath(fileName)));

        PageWriter &file = run.page.Writer();
        file.WriteItem(u"<tr><td><A HREF=\"");
        file.WriteItem({QStringLiteral("qen%1.html").arg(ProbleemID), u"\">"});
        file.WriteItem(rs->Value(titlePos).toString());
        file.WriteItem({u"</A></td><td align=right>", QStringView(run.dates.Text(datum.toDate())).trimmed(),
                        u"</td></tr>"});
        openId = ApplicatieID;
        rs->MoveNext();
    }
    rs->Close();
    if (run.page.IsOpen())
        run.EndPage(run.settings.paginafooter);
    return count;
}
