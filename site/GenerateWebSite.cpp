#include "site/GenerateWebSite.h"

#include "kb/ImageStore.h"
#include "kb/RunLock.h"
#include "platform/dao/DaoError.h"
#include "site/ApplicatieTable.h"
#include "site/ApplicationPageChoice.h"
#include "site/ApplicationPages.h"
#include "site/HtmlCheck.h"
#include "site/IndexPage.h"
#include "site/ProblemPages.h"
#include "site/RemovedPages.h"
#include "site/SearchPage.h"
#include "site/SiteImages.h"
#include "site/SiteSearchIndex.h"
#include "site/SiteError.h"
#include "site/SiteRun.h"
#include "site/UnmadeFiles.h"
#include "settings/WebsiteSettings.h"
#include "site/modern/FormRecord.h"
#include "site/modern/ModernForm.h"
#include "util/EventWait.h"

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

// Where a run was when it stopped; what the user is told depends on it.
enum class Phase { Pages, Publishing, CutOff };

// The phases up to and including the Verwerking update. Returns false when publishing did
// not succeed (the publisher has reported why); throws where the run has to stop, with
// phase telling how far it came. checker, when the check is on, holds its findings.
bool RunPhases(SiteRun &run, Feedback &feedback, SitePublisher *publisher, bool &ownTransaction, Phase &phase,
               std::unique_ptr<HtmlChecker> &checker, std::unique_ptr<modern::ModernForm> &modernForm,
               std::unique_ptr<SiteImages> &images)
{
    dao::Database &dbHelp = run.dbHelp;
    auto rsInstellingen = dbHelp.OpenRecordset(QStringLiteral("Instellingen"));
    if (rsInstellingen->Eof() && rsInstellingen->Bof())
        throw SiteError(QStringLiteral("De tabel Instellingen heeft geen rij. Vul eerst de instellingen in."));
    const Result<SettingsRow> row = ReadSettingsRow(*rsInstellingen, dbHelp);
    if (!row)
        throw SiteError(row.message());
    run.settings = LoadSiteSettings(*row, run.runValues);
    run.local.Begin(run.runValues.strHtmlDir);
    if (run.settings.ftp && !publisher)
        throw SiteError(QStringLiteral("De instelling 'ftp' staat aan, maar publiceren is hier niet mogelijk."));

    const Result<WebsiteSettings> &website = row->website;
    if (!website)
        throw SiteError(website.message());
    run.zoeken = website->zoeken;
    if (website->controle) {
        checker = std::make_unique<HtmlChecker>();
        checker->KnowImages(kb::StoredImageIds(dbHelp));
        run.observers.push_back(checker.get());
    }
    // Pages of another form are written again, every one of them.
    QSet<int> changedProblems;
    if (modern::FormChanged(dbHelp, *website)) {
        changedProblems = modern::ProblemsChangedSince(dbHelp, run.settings.Verwerking);
        run.changedProblems = &changedProblems;
        run.settings.Verwerking = QDate(1900, 1, 1);
    }
    if (website->vorm == PageForm::Modern) {
        modernForm = std::make_unique<modern::ModernForm>(*website, modern::ProblemDates(dbHelp));
        run.modern = modernForm.get();
        run.observers.push_back(modernForm.get());
    }
    std::unique_ptr<SiteSearchIndex> search;
    if (run.zoeken) {
        const QString target = run.settings.ftp ? run.runValues.strFtpHost + QLatin1Char(' ') + run.runValues.strFtpDir
                                                : QString();
        search = std::make_unique<SiteSearchIndex>(run.runValues.strHtmlDir, target);
        run.observers.push_back(search.get());
    }

    if (run.settings.ftp) {
        // What the server lacks is made as well: a page linked from the site must be there.
        publisher->UseKnowledgeBase(dbHelp);
        run.serverPages = publisher->PagesOnServer(run.runValues, feedback);
        run.recordedFiles = publisher->RecordedFiles();
    }
    images = SiteImages::For(run);
    if (images)
        run.observers.push_back(images.get());
    run.everyListing = checker || run.modern;
    ChooseApplicationPages(run, *website);

    ApplicatieTable applicaties(dbHelp);
    // The ApplicatieDatum stamps go to the disk together, not one sync per problem.
    if (!dbHelp.InTransaction()) {
        dbHelp.BeginTrans();
        ownTransaction = true;
    }
    const QDate today = QDate::currentDate();
    if (run.modern)
        run.modern->WriteStyleSheet(run);
    const int problemPages = WriteProblemPages(run, applicaties, today);
    feedback.ShowStatus(QStringLiteral("Probleem Pagina's aangemaakt: ") + QString::number(problemPages));
    const int applicationPages = WriteApplicationPages(run);
    feedback.ShowStatus(QStringLiteral("Gewijzigde Applicatie Problemen: ") + QString::number(applicationPages));
    if (search) {
        search->WriteIndex(run);
        if (run.modern)
            run.modern->WriteSearchPage(run);
        else
            WriteSearchPage(run);
    }
    if (run.settings.ftp && run.serverPages)
        RemoveUnmadeFiles(run, search ? search->Files() : QSet<QString>());
    const int applications = WriteIndexPage(run);
    feedback.ShowStatus(QStringLiteral("Applicaties: ") + QString::number(applications));
    run.writes.Finish();
    run.local.End();
    if (images)
        images->RetireUnused();
    DeleteRemovedPages(run);
    if (ownTransaction) {
        ownTransaction = false;
        dbHelp.CommitTrans();
    }

    phase = Phase::Publishing;
    if (run.settings.ftp) {
        publisher->UseKnowledgeBase(dbHelp);
        const bool published = publisher->PublishSite(run.runValues, feedback);
        // Deletions the server confirmed count even when some upload failed.
        ForgetPagesDeletedOnServer(run);
        if (!published)
            return false;
    }
    if (EventWait::StopRequested())
        throw SiteError(QStringLiteral("Het programma wordt afgesloten."));

    if (search)
        search->Commit();
    phase = Phase::CutOff;
    RememberApplicationPages(run);
    rsInstellingen->Edit();
    rsInstellingen->Fields(QStringLiteral("Verwerking")).SetValue(QDate::currentDate().addDays(-1));
    rsInstellingen->Update();
    modern::RememberForm(dbHelp, *website);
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

// What the warning says after a failure in phase: what failed, and what the run had done.
QString FailureText(Phase phase, bool ftp, const QString &failure)
{
    const QString stopped = EventWait::StopRequested() ? QStringLiteral(" De run is gestopt.") : QString();
    switch (phase) {
    case Phase::Pages:
        return QStringLiteral("Het maken van de web site is gestopt. %1%2\n"
                              "De pagina's die klaar waren blijven staan; er is niets gepubliceerd "
                              "en Verwerking is niet gewijzigd.")
            .arg(failure, stopped);
    case Phase::Publishing:
        return QStringLiteral("Het publiceren van de web site is gestopt. %1%2\n"
                              "De pagina's zijn gemaakt; wat de server niet heeft bevestigd staat nog in de "
                              "html-directory, en Verwerking is niet gewijzigd.")
            .arg(failure, stopped);
    case Phase::CutOff:
        break;
    }
    return ftp ? QStringLiteral("De pagina's zijn gemaakt en gepubliceerd, maar Verwerking kan niet worden "
                                "opgeslagen. %1\nDe volgende run maakt en publiceert dezelfde probleempagina's "
                                "opnieuw.").arg(failure)
               : QStringLiteral("De pagina's zijn gemaakt, maar Verwerking kan niet worden opgeslagen. %1\n"
                                "De volgende run maakt dezelfde probleempagina's opnieuw.").arg(failure);
}

}  // namespace

bool GenerateWebSite(dao::Database &dbHelp, RunValues &runValues, Feedback &feedback, SitePublisher *publisher)
{
    if (runValues.blnGenerating)
        return false;
    RunningFlag running(runValues.blnGenerating);
    // Another copy sharing the knowledge base may be running already.
    Result<std::unique_ptr<kb::RunLock>> runLock = kb::RunLock::Take(dbHelp);
    // A lock left by a computer that went down: its user may release it.
    if (!runLock && kb::RunLock::MayRelease(dbHelp) && runLock.message().startsWith(kb::kRunInProgress)
        && feedback.AskYesNo(kSiteWarningTitle, runLock.message() + QStringLiteral("\n\n") + kb::kReleaseQuestion)) {
        if (const Status released = kb::RunLock::Release(dbHelp); !released)
            runLock = Failure{released.message()};
        else
            runLock = kb::RunLock::Take(dbHelp);
    }
    if (!runLock) {
        feedback.ShowWarning(kSiteWarningTitle, runLock.message());
        return false;
    }
    feedback.SetBusy(true);
    runValues.astrUploadFiles.clear();
    runValues.astrDeleteFiles.clear();
    runValues.astrDeletedFiles.clear();

    SiteRun run(dbHelp, runValues);
    bool ownTransaction = false;
    bool published = false;
    Phase phase = Phase::Pages;
    QString failure;
    std::unique_ptr<HtmlChecker> checker;
    std::unique_ptr<modern::ModernForm> modernForm;
    std::unique_ptr<SiteImages> images;
    try {
        published = RunPhases(run, feedback, publisher, ownTransaction, phase, checker, modernForm, images);
    } catch (const AppError &error) {
        failure = error.Message();
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    run.page.Abandon();
    try {
        run.writes.Finish();  // the pages finished before the stop go to disk whole
    } catch (const SiteError &) {
        // the run has already stopped with the failure that counts
    }
    run.local.End();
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
        feedback.ShowWarning(kSiteWarningTitle, FailureText(phase, run.settings.ftp, failure));
        return false;
    }
    if (!published && EventWait::StopRequested())
        feedback.ShowWarning(kSiteWarningTitle, FailureText(Phase::Publishing, true,
                                                            QStringLiteral("Het programma wordt afgesloten.")));
    return published;
}
