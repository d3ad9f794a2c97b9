#include "site/GenerateWebSite.h"

#include "platform/dao/DaoError.h"
#include "site/ApplicatieTable.h"
#include "site/ApplicationPages.h"
#include "site/HtmlCheck.h"
#include "site/IndexPage.h"
#include "site/ProblemPages.h"
#include "site/SearchPage.h"
#include "site/SiteSearchIndex.h"
#include "site/SiteError.h"
#include "site/SiteRun.h"
#include "settings/WebsiteSettings.h"

#include <memory>

const QString kSiteWarningTitle = QStringLiteral("Electronische vraagbak QEN");

namespace {

class RunningFlag {
public:
    explicit RunningFlag(bool &flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }

private:
    bool &flag_;
};

// The phases up to and including the Verwerking update. Returns false when publishing did
// not succeed (the publisher has reported why); throws where the run has to stop.
bool RunPhases(SiteRun &run, Feedback &feedback, SitePublisher *publisher, bool &ownTransaction,
               std::unique_ptr<HtmlChecker> &checker)
{
    dao::Database &dbHelp = run.dbHelp;
    auto rsInstellingen = dbHelp.OpenRecordset(QStringLiteral("Instellingen"));
    if (rsInstellingen->Eof() && rsInstellingen->Bof())
        throw SiteError(QStringLiteral("De tabel Instellingen heeft geen rij. Vul eerst de instellingen in."));
    run.settings = LoadSiteSettings(*rsInstellingen, run.runValues);
    if (run.settings.ftp && !publisher)
        throw SiteError(QStringLiteral("De instelling 'ftp' staat aan, maar publiceren is hier niet mogelijk."));

    const Result<WebsiteSettings> website = ReadWebsiteSettings(dbHelp);
    if (!website)
        throw SiteError(website.message());
    run.zoeken = website->zoeken;
    if (website->controle) {
        checker = std::make_unique<HtmlChecker>();
        run.observers.push_back(checker.get());
    }
    std::unique_ptr<SiteSearchIndex> search;
    if (run.zoeken) {
        const QString target = run.settings.ftp ? run.runValues.strFtpHost + QLatin1Char(' ') + run.runValues.strFtpDir
                                                : QString();
        search = std::make_unique<SiteSearchIndex>(run.runValues.strHtmlDir, target);
        run.observers.push_back(search.get());
    }

    ApplicatieTable applicaties(dbHelp);
    // The ApplicatieDatum stamps go to the disk together, not one sync per problem.
    if (!dbHelp.InTransaction()) {
        dbHelp.BeginTrans();
        ownTransaction = true;
    }
    const QDate today = QDate::currentDate();
    const int problemPages = WriteProblemPages(run, applicaties, today);
    feedback.ShowStatus(QStringLiteral("Probleem Pagina's aangemaakt: ") + QString::number(problemPages));
    const int applicationPages = WriteApplicationPages(run);
    feedback.ShowStatus(QStringLiteral("Gewijzigde Applicatie Problemen: ") + QString::number(applicationPages));
    if (search) {
        search->WriteIndex(run);
        WriteSearchPage(run);
    }
    const int applications = WriteIndexPage(run);
    feedback.ShowStatus(QStringLiteral("Applicaties: ") + QString::number(applications));
    if (ownTransaction) {
        ownTransaction = false;
        dbHelp.CommitTrans();
    }

    if (run.settings.ftp && !publisher->PublishSite(run.runValues, feedback))
        return false;

    if (search)
        search->Commit();
    rsInstellingen->Edit();
    rsInstellingen->Fields(QStringLiteral("Verwerking")).SetValue(QDate::currentDate().addDays(-1));
    rsInstellingen->Update();
    return true;
}

// The findings of the check: all of them in the log, the worst in one message.
void ReportFindings(const QVector<HtmlFinding> &findings, Feedback &feedback)
{
    if (findings.isEmpty())
        return;
    for (const HtmlFinding &finding : findings)
        feedback.WriteLog(QStringLiteral("Controle HTML: ") + finding.Text());
    feedback.ShowReport(kSiteWarningTitle, FindingsReport(findings));
}

}  // namespace

bool GenerateWebSite(dao::Database &dbHelp, RunValues &runValues, Feedback &feedback, SitePublisher *publisher)
{
    if (runValues.blnGenerating)
        return false;
    RunningFlag running(runValues.blnGenerating);
    feedback.SetBusy(true);
    runValues.astrUploadFiles.clear();

    SiteRun run(dbHelp, runValues);
    bool ownTransaction = false;
    bool published = false;
    QString failure;
    std::unique_ptr<HtmlChecker> checker;
    try {
        published = RunPhases(run, feedback, publisher, ownTransaction, checker);
    } catch (const SiteError &error) {
        failure = error.Message();
    } catch (const dao::DaoError &error) {
        failure = error.Message();
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    run.page.Abandon();
    if (ownTransaction) {
        // The stamps made before the stop stay, as the pages written so far do.
        try {
            dbHelp.CommitTrans();
        } catch (const dao::DaoError &error) {
            dbHelp.Rollback();
            failure += QLatin1Char('\n') + error.Message();
        }
    }
    feedback.SetBusy(false);
    if (checker)
        ReportFindings(checker->Findings(), feedback);
    if (!failure.isEmpty()) {
        feedback.ShowWarning(kSiteWarningTitle,
                             QStringLiteral("Het maken van de web site is gestopt. %1\n"
                                            "De pagina's die klaar waren blijven staan; er is niets gepubliceerd "
                                            "en Verwerking is niet gewijzigd.")
                                 .arg(failure));
        return false;
    }
    return published;
}
