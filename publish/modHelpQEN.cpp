#include "publish/modHelpQEN.h"

#include "publish/FtpText.h"
#include "publish/LinkGuard.h"
#include "settings/ConnectionSettings.h"
#include "publish/LocalCopyRemoval.h"
#include "publish/PageUpload.h"
#include "publish/ParallelUpload.h"
#include "publish/PublishedRecord.h"
#include "publish/SendPlan.h"
#include "publish/ServerListing.h"
#include "publish/frmFTP.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"
#include "util/Feedback.h"

#include <QElapsedTimer>
#include <algorithm>

#include <memory>

namespace {
const int kQuitWaitMs = 5000;
const qint64 kRecordEveryMs = 10000;
}

modHelpQEN::modHelpQEN(ClassAlgemeenCore &objAlgemeen)
    : objAlgemeen_(objAlgemeen), dssock_(objAlgemeen), ftp_(dssock_, objAlgemeen), listing_(ftp_)
{
}

modHelpQEN::~modHelpQEN() = default;

void modHelpQEN::SetTimeouts(const FtpTimeouts &timeouts)
{
    ftp_.timeouts = timeouts;
    dssock_.intSendReadyTimeoutMs = timeouts.sendReadyMs;
}

QString modHelpQEN::ConvertSlashes(QString &strPath)
{
    strPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return strPath;
}

bool modHelpQEN::Refuse(Feedback &feedback, const QString &message)
{
    strLastMessage_ = message;
    objAlgemeen_.WriteLogFile(message);
    feedback.ShowStatus(message);
    return false;
}

bool modHelpQEN::PublishSite(RunValues &runValues, Feedback &feedback)
{
    // Clicks are handled inside the waits; a second run must not start inside the first.
    if (blnPublishing_)
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: er wordt al gepubliceerd."));
    blnPublishing_ = true;
    const bool published = Publish(runValues, feedback);
    listingLost_ = false;
    dbHelp_ = nullptr;  // handed over for this run only
    session_ = Session::None;
    blnPublishing_ = false;
    return published;
}

void modHelpQEN::StopPublishing()
{
    if (!blnPublishing_)
        return;
    objAlgemeen_.WriteLogFile(QStringLiteral("Publiceren gestopt: het programma wordt afgesloten; de overdracht "
                                             "die bezig was telt als mislukt."));
    if (ftp_.IsControlConnected())
        dssock_.CloseSocket(ftp_.Form().dsSocket1);
}

bool modHelpQEN::Publish(RunValues &runValues, Feedback &feedback)
{
    runValues.astrDeletedFiles.clear();
    for (const QString &name : runValues.astrUploadFiles)
        if (FtpText::BreaksCommand(name))
            return Refuse(feedback, QStringLiteral("Niet gepubliceerd: een bestandsnaam bevat een regeleinde."));
    QStringList names = runValues.astrUploadFiles.toList();
    names += runValues.astrDeleteFiles;
    for (const QString &name : names)
        if (!FtpText::IsPageName(name))
            return Refuse(feedback, QStringLiteral("Niet gepubliceerd: de bestandsnaam \"%1\" hoort niet in de FTP-directory.")
                                        .arg(FtpText::ForLog(name, QString(), 80)));
    if (session_ == Session::Failed) {
        feedback.ShowStatus(strLastMessage_);  // the log-on before the pages were made said why
        return false;
    }
    if (session_ == Session::Open && !ftp_.IsControlConnected())  // lost since the pages were made
        return LogOnAgain(runValues, feedback) && UploadFiles(runValues, feedback);
    if (session_ == Session::None && !OpenSession(runValues, feedback))
        return false;
    return UploadFiles(runValues, feedback);
}

bool modHelpQEN::OpenSession(RunValues &runValues, Feedback &feedback, bool keepListing)
{
    strLastMessage_.clear();
    if (!keepListing)
        listing_.Clear();
    session_ = Session::Failed;
    const Result<ConnectionSettings> connection =
        dbHelp_ ? ReadConnectionSettings(*dbHelp_) : Result<ConnectionSettings>(ftp_.Connection());
    if (!connection)
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: ") + connection.message());
    ftp_.SetConnectionSettings(*connection);
    // A line break would end the command early and start another one at the server.
    if (FtpText::BreaksCommand(runValues.strFtpDir))
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: de FTP-directory bevat een regeleinde."));
    if (FtpText::BreaksCommand(runValues.strFtpUser))
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: de FTP-gebruikersnaam bevat een regeleinde."));
    if (FtpText::BreaksCommand(runValues.strFtpPassword))
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: het FTP-wachtwoord bevat een regeleinde."));

    if (runValues.strFtpPassword.isEmpty()) {
        const std::optional<QString> answer = feedback.AskPassword(QStringLiteral("Password?"));
        if (!answer)
            return Refuse(feedback, QStringLiteral("Niet gepubliceerd: er is geen FTP-wachtwoord ingesteld "
                                                   "en niemand om het te vragen."));
        if (FtpText::BreaksCommand(*answer))
            return Refuse(feedback, QStringLiteral("Niet gepubliceerd: het FTP-wachtwoord bevat een regeleinde."));
        runValues.strFtpPassword = *answer;
    }

    if (!ftp_.LogOnServer(runValues.strFtpHost, runValues.strFtpUser, runValues.strFtpPassword,
                          ftp_.timeouts.logOnMs, feedback)) {
        strLastMessage_ = QStringLiteral("Login failure: %1").arg(ftp_.LastLogOnError());
        objAlgemeen_.WriteLogFile(QStringLiteral("Login failure bij %1 als %2: %3")
                                      .arg(runValues.strFtpHost, runValues.strFtpUser, ftp_.LastLogOnError()));
        feedback.ShowStatus(strLastMessage_);
        return false;
    }

    feedback.SetBusy(true);
    const QString dir = ConvertSlashes(runValues.strFtpDir);
    ftp_.SendCommand(QStringLiteral("CWD ") + dir, false);
    if (ftp_.WaitForOutcome() != modFTP::Outcome::Succeeded) {
        // Nothing may land in whatever directory the server started in.
        const QString why = ftp_.OutcomeText();
        objAlgemeen_.WriteLogFile(QStringLiteral("Publiceren afgebroken: CWD %1 geweigerd: %2").arg(dir, why));
        strLastMessage_ = QStringLiteral("Niet gepubliceerd: de server weigert directory %1 (%2)").arg(dir, why);
        feedback.SetBusy(false);
        LogOffServer(feedback, strLastMessage_);
        return false;
    }
    feedback.SetBusy(false);
    session_ = Session::Open;
    return true;
}

bool modHelpQEN::UploadFiles(RunValues &runValues, Feedback &feedback)
{
    feedback.SetBusy(true);
    const UploadFileList files = runValues.astrUploadFiles;  // stays as it was while publishing
    std::unique_ptr<PublishedRecord> record = OpenRecord(runValues);
    const SendPlan plan = PlanSending(files, runValues.strHtmlDir, record.get(), listing_);
    if (plan.send.isEmpty() && !files.isEmpty())
        feedback.ShowStatus(QStringLiteral("Niets nieuws te verzenden: de server heeft alle %1 pagina's al zo")
                                .arg(files.size()));

    LocalCopyRemoval localCopies;  // only what the server confirmed; the rest stays for the next run
    for (const QString &name : std::as_const(plan.unchanged))  // their local copies go as after an upload
        localCopies.Remove(runValues.strHtmlDir + name);
    PageUpload upload(ftp_, objAlgemeen_, ftp_.Connection().stored, listing_);
    DeleteLeftovers(upload, plan.send);
    int failed = 0;
    int pagesSent = 0;
    qint64 bytesSent = 0;
    QElapsedTimer sinceRecordWritten;
    sinceRecordWritten.start();
    const auto proven = [&](const QString &name) {
        ++pagesSent;
        localCopies.Remove(runValues.strHtmlDir + name);
        const SendPlan::Page page = plan.pages.value(name);
        bytesSent += page.size;
        if (!record)
            return;
        record->Stored(name, page.size, page.sha256);
        // Besides after each phase, every few seconds in a long one: a killed run loses at
        // most that much of its record, and the next run does not send those pages again.
        if (sinceRecordWritten.elapsed() >= kRecordEveryMs) {
            WriteRecord(record.get());
            sinceRecordWritten.restart();
        }
        feedback.ShowStatus(QStringLiteral("%1 van %2 pagina's verzonden, %3 bytes")
                                .arg(pagesSent)
                                .arg(plan.send.size())
                                .arg(bytesSent));
    };
    LinkGuard links(listing_);
    const auto notStored = [&](const QString &name, const QString &why) {
        ++failed;
        links.Failed(name);
        objAlgemeen_.WriteLogFile(QStringLiteral("Niet gepubliceerd: %1: %2").arg(name, why));
    };
    // MLSD tells every size, LIST in its usual form too: one listing per phase proves them,
    // instead of a SIZE a page.
    ServerListing *proof = listing_.ListsSizes() ? &listing_ : nullptr;
    QHash<QString, qint64> sizes;
    for (auto it = plan.pages.cbegin(); it != plan.pages.cend(); ++it)
        sizes.insert(it.key(), it.value().size);
    const int sessions = int(std::min<qsizetype>(ftp_.Connection().verbindingen, plan.send.size()));
    if (sessions > 1) {
        upload.MakeFolders(plan.send);
        ExtraSessions extra(objAlgemeen_);
        QString dir = runValues.strFtpDir;
        extra.Open(sessions - 1, ftp_, runValues, ConvertSlashes(dir), feedback);
        std::vector<modFTP *> all{&ftp_};
        for (modFTP *session : extra.Sessions())
            all.push_back(session);
        ParallelUpload parallel(all, ftp_.Connection().stored, listing_, objAlgemeen_);
        parallel.WhenAllLost([&] { return LogOnAgain(runValues, feedback); });
        if (proof)
            parallel.ProveByListing(*proof, sizes);
        QSet<QString> told;
        for (const QStringList &phase : plan.Phases()) {
            parallel.RunPhase(links.Passable(phase, runValues.strHtmlDir, notStored), runValues.strHtmlDir, proven);
            WriteRecord(record.get());  // what a phase proved survives a kill in the next
            for (auto it = parallel.Failed().cbegin(); it != parallel.Failed().cend(); ++it)
                if (!told.contains(it.key())) {
                    told.insert(it.key());
                    notStored(it.key(), it.value());
                }
        }
    } else {
        QHash<QString, qsizetype> position;
        for (qsizetype i = 0; i < plan.send.size(); ++i)
            position.insert(plan.send.at(i), i);
        const PageUpload::Hooks hooks{
            [&](const QString &name) {
                feedback.ShowStatus(QStringLiteral("%1 (%2->%3)")
                                        .arg(runValues.strHtmlDir + name)
                                        .arg(position.value(name))
                                        .arg(plan.send.size() - 1));
            },
            proven, notStored};
        for (const QStringList &phase : plan.Phases()) {
            upload.StorePhase(links.Passable(phase, runValues.strHtmlDir, notStored), runValues.strHtmlDir, proof, sizes,
                              hooks);
            WriteRecord(record.get());
        }
    }
    // A page that stayed behind may keep an old copy on the server, and that copy may link
    // to the pages this run would delete: they go once a run publishes everything.
    int unconfirmed = 0;
    if (links.AnyFailed()) {
        HoldDeletions(runValues);
    } else {
        // The deletions go on the run's own session; the others may have done the pages
        // after it was lost.
        if (!runValues.astrDeleteFiles.isEmpty() && !ftp_.IsControlConnected())
            LogOnAgain(runValues, feedback);
        unconfirmed = DeleteFiles(runValues, record.get());
    }
    // The server says goodbye while the record is written and the local copies go.
    const bool quitSent = BeginLogOff();
    WriteRecord(record.get());
    for (const auto &[fileName, why] : localCopies.Finish())
        objAlgemeen_.WriteLogFile(QStringLiteral("Lokale kopie %1 niet verwijderd: %2").arg(fileName, why));
    feedback.SetBusy(false);

    const QString logName = objAlgemeen_.ProgramFileName() + QStringLiteral(".LOG");
    QString status;  // empty: everything published
    if (failed > 0) {
        status = QStringLiteral("%1 van %2 pagina's niet gepubliceerd (zie %3)").arg(failed).arg(files.size()).arg(logName);
    } else if (listingLost_) {
        // Pages the server lost, and files to delete that only the listing shows, wait for
        // the next run, which lists again.
        status = QStringLiteral("De pagina's zijn verzonden, maar de map op de server kon niet worden gelezen (zie %1)")
                     .arg(logName);
    } else if (unconfirmed > 0) {
        // The pages are all there, but the old ones may still be read: not a success. The
        // next run, which still lists them, tries again.
        status = QStringLiteral("%1 van %2 oude pagina's niet verwijderd (zie %3)")
                     .arg(unconfirmed)
                     .arg(runValues.astrDeleteFiles.size())
                     .arg(logName);
    }
    if (!status.isEmpty())
        strLastMessage_ = status;
    else
        status = QStringLiteral("Ready");
    EndLogOff(feedback, status, quitSent);
    return failed == 0 && unconfirmed == 0 && !listingLost_;
}

void modHelpQEN::LogOffServer(Feedback &feedback, const QString &strStatus)
{
    EndLogOff(feedback, strStatus, BeginLogOff());
}

bool modHelpQEN::BeginLogOff()
{
    return ftp_.IsControlConnected() && ftp_.SendCommand(QStringLiteral("QUIT"), ftp_.blnImageMode);
}

void modHelpQEN::EndLogOff(Feedback &feedback, const QString &strStatus, bool quitSent)
{
    feedback.SetBusy(true);
    if (quitSent) {
        // The server's 221 comes at once; closing before it would answer it with a reset,
        // and some servers then lose track of the next connection.
        EventWait::WaitFor([this] { return ftp_.CommandOutcome() != modFTP::Outcome::Pending
                                           || !ftp_.IsControlConnected(); },
                           std::min(ftp_.timeouts.fileMs, kQuitWaitMs));
    }
    dssock_.CloseSocket(ftp_.Form().dsSocket1);
    feedback.SetBusy(false);
    feedback.ShowStatus(strStatus);
}
