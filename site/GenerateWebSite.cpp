#include "site/GenerateWebSite.h"

#include "kb/RunLock.h"
#include "platform/dao/DaoError.h"
#include "site/ApplicatieTable.h"
#include "site/ApplicationPages.h"
#include "site/IndexPage.h"
#include "site/ProblemPages.h"
#include "site/SiteError.h"
#include "site/SiteRun.h"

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
bool RunPhases(SiteRun &run, Feedback &feedback, SitePublisher *publisher, bool &ownTransaction)
{
    dao::Database &dbHelp = run.dbHelp;
    auto rsInstellingen = dbHelp.OpenRecordset(QStringLiteral("Instellingen"));
    if (rsInstellingen->Eof() && rsInstellingen->Bof())
        throw SiteError(QStringLiteral("De tabel Instellingen heeft geen rij. Vul eerst de instellingen in."));
    run.settings = LoadSiteSettings(*rsInstellingen, run.runValues);
    if (run.settings.ftp && !publisher)
        throw SiteError(QStringLiteral("De instelling 'ftp' staat aan, maar publiceren is hier niet mogelijk."));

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
    const int applications = WriteIndexPage(run);
    feedback.ShowStatus(QStringLiteral("Applicaties: ") + QString::number(applications));
    if (ownTransaction) {
        ownTransaction = false;
        dbHelp.CommitTrans();
    }

    if (run.settings.ftp && !publisher->PublishSite(run.runValues, feedback))
        return false;

    rsInstellingen->Edit();
    rsInstellingen->Fields(QStringLiteral("Verwerking")).SetValue(QDate::currentDate().addDays(-1));
    rsInstellingen->Update();
    return true;
}

}  // namespace

bool GenerateWebSite(dao::Database &dbHelp, RunValues &runValues, Feedback &feedback, SitePublisher *publisher)
{
    if (runValues.blnGenerating)
        return false;
    RunningFlag running(runValues.blnGenerating);
    // Another copy sharing the knowledge base may be running already.
    const Result<std::unique_ptr<kb::RunLock>> runLock = kb::RunLock::Take(dbHelp);
    if (!runLock) {
        feedback.ShowWarning(kSiteWarningTitle, runLock.message());
        return false;
    }
    feedback.SetBusy(true);
    runValues.astrUploadFiles.clear();

    SiteRun run(dbHelp, runValues);
    bool ownTransaction = false;
    bool published = false;
    QString failure;
    try {
        published = RunPhases(run, feedback, publisher, ownTransaction);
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
