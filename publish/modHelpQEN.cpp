#include "publish/modHelpQEN.h"

#include "publish/FtpText.h"
#include "settings/ConnectionSettings.h"
#include "publish/frmFTP.h"
#include "util/ClassAlgemeenCore.h"
#include "util/EventWait.h"
#include "util/Feedback.h"

#include <algorithm>

#include <QFile>

namespace {
const int kQuitWaitMs = 5000;
}

modHelpQEN::modHelpQEN(ClassAlgemeenCore &objAlgemeen)
    : objAlgemeen_(objAlgemeen), dssock_(objAlgemeen), ftp_(dssock_, objAlgemeen)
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
    bool published = false;
    const Result<ConnectionSettings> connection =
        dbHelp_ ? ReadConnectionSettings(*dbHelp_) : Result<ConnectionSettings>(ftp_.Connection());
    dbHelp_ = nullptr;  // handed over for this run only
    if (!connection) {
        Refuse(feedback, QStringLiteral("Niet gepubliceerd: ") + connection.message());
    } else {
        ftp_.SetConnectionSettings(*connection);
        published = Publish(runValues, feedback);
    }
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
    strLastMessage_.clear();
    runValues.astrDeletedFiles.clear();
    // A line break would end the command early and start another one at the server.
    if (FtpText::BreaksCommand(runValues.strFtpDir))
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: de FTP-directory bevat een regeleinde."));
    if (FtpText::BreaksCommand(runValues.strFtpUser))
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: de FTP-gebruikersnaam bevat een regeleinde."));
    if (FtpText::BreaksCommand(runValues.strFtpPassword))
        return Refuse(feedback, QStringLiteral("Niet gepubliceerd: het FTP-wachtwoord bevat een regeleinde."));
    for (const QString &name : runValues.astrUploadFiles)
        if (FtpText::BreaksCommand(name))
            return Refuse(feedback, QStringLiteral("Niet gepubliceerd: een bestandsnaam bevat een regeleinde."));
    QStringList names = runValues.astrUploadFiles.toList();
    names += runValues.astrDeleteFiles;
    for (const QString &name : names)
        if (!FtpText::IsPageName(name))
            return Refuse(feedback, QStringLiteral("Niet gepubliceerd: de bestandsnaam \"%1\" hoort niet in de FTP-directory.")
                                        .arg(FtpText::ForLog(name, QString(), 80)));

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
    return UploadFiles(runValues, feedback);
}

bool modHelpQEN::UploadFiles(RunValues &runValues, Feedback &feedback)
{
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

    const UploadFileList files = runValues.astrUploadFiles;  // stays as it was while publishing
    const qsizetype last = files.size() - 1;
    QStringList stored;
    QStringList folders;  // made (or found) on the server in this run
    int failed = 0;
    for (qsizetype i = 0; i <= last; ++i) {
        const QString name = files.at(i);
        const QString path = runValues.strHtmlDir + name;
        QString why;
        if (!ftp_.IsControlConnected()) {
            why = QStringLiteral("geen verbinding meer met de server");
            feedback.ShowStatus(QStringLiteral("%1 (%2->%3)").arg(path).arg(i).arg(last));
        } else {
            MakeFolderFor(name, folders);
            ftp_.SendCommand(QStringLiteral("STOR ") + name, true, path);
            feedback.ShowStatus(QStringLiteral("%1 (%2->%3)").arg(path).arg(i).arg(last));
            if (ftp_.WaitForOutcome() == modFTP::Outcome::Succeeded)
                stored << name;
            else
                why = ftp_.OutcomeText();
        }
        if (!why.isEmpty()) {
            ++failed;
            objAlgemeen_.WriteLogFile(QStringLiteral("Niet gepubliceerd: %1: %2").arg(name, why));
        }
    }
    const int unconfirmed = DeleteFiles(runValues);
    feedback.SetBusy(false);

    // Only what the server confirmed; the rest stays for the next run.
    for (const QString &name : stored) {
        QFile page(runValues.strHtmlDir + name);
        if (page.exists() && !page.remove())
            objAlgemeen_.WriteLogFile(QStringLiteral("Lokale kopie %1 niet verwijderd: %2")
                                          .arg(page.fileName(), page.errorString()));
    }

    QString status = QStringLiteral("Ready");
    if (failed > 0) {
        status = QStringLiteral("%1 van %2 pagina's niet gepubliceerd (zie %3)")
                     .arg(failed)
                     .arg(files.size())
                     .arg(objAlgemeen_.ProgramFileName() + QStringLiteral(".LOG"));
        strLastMessage_ = status;
    } else if (unconfirmed > 0) {
        // The pages are all there, but the old ones may still be read: not a success. The
        // next run, which still lists them, tries again.
        status = QStringLiteral("%1 van %2 oude pagina's niet verwijderd (zie %3)")
                     .arg(unconfirmed)
                     .arg(runValues.astrDeleteFiles.size())
                     .arg(objAlgemeen_.ProgramFileName() + QStringLiteral(".LOG"));
        strLastMessage_ = status;
    }
    LogOffServer(feedback, status);
    return failed == 0 && unconfirmed == 0;
}

void modHelpQEN::MakeFolderFor(const QString &name, QStringList &folders)
{
    const QString folder = FtpText::PageFolder(name);
    if (folder.isEmpty() || folders.contains(folder))
        return;
    folders << folder;
    ftp_.SendCommand(QStringLiteral("MKD ") + folder, ftp_.blnTypeImage);
    ftp_.WaitForOutcome();
    const int code = ftp_.ReplyCode();
    // 550 and 521 are what servers say when the folder is there already; anything else
    // shows in the STOR that follows.
    if (code != 257 && code != 550 && code != 521)
        objAlgemeen_.WriteLogFile(QStringLiteral("MKD %1: %2").arg(folder, ftp_.OutcomeText()));
}

int modHelpQEN::DeleteFiles(RunValues &runValues)
{
    runValues.astrDeletedFiles.clear();
    int unconfirmed = 0;
    for (const QString &name : runValues.astrDeleteFiles) {
        QString why;
        if (!ftp_.IsControlConnected()) {
            why = QStringLiteral("geen verbinding meer met de server");
        } else {
            ftp_.SendCommand(QStringLiteral("DELE ") + name, ftp_.blnTypeImage);
            ftp_.WaitForOutcome();
            // 550: the server has no such file, which is what was asked; or it may not
            // delete it, which servers word alike.
            const int code = ftp_.ReplyCode();
            const QString reply = ftp_.OutcomeText();
            if (code == 250) {
                runValues.astrDeletedFiles << name;
            } else if (code == 550) {
                const std::optional<bool> still = StillOnServer(name);
                if (still == false)
                    runValues.astrDeletedFiles << name;
                else
                    why = still ? reply : reply + QStringLiteral(" (niet na te gaan of het bestand er nog is)");
            } else {
                why = reply;
            }
        }
        if (!why.isEmpty()) {
            ++unconfirmed;
            objAlgemeen_.WriteLogFile(QStringLiteral("Niet verwijderd van de server: %1: %2").arg(name, why));
        }
    }
    return unconfirmed;
}

std::optional<bool> modHelpQEN::StillOnServer(const QString &name)
{
    // Asked with the first of these the server offers: a file it names (2xx) is there,
    // one it refuses (5xx) is not; anything else leaves it unknown.
    const QStringList features = ftp_.Features();
    QString ask;
    if (features.contains(QStringLiteral("MLST")))
        ask = QStringLiteral("MLST ");
    else if (ftp_.OffersSize())
        ask = QStringLiteral("SIZE ");
    else if (features.contains(QStringLiteral("MDTM")))
        ask = QStringLiteral("MDTM ");
    if (!ask.isEmpty()) {
        if (!ftp_.IsControlConnected())
            return std::nullopt;
        ftp_.SendCommand(ask + name, ftp_.blnTypeImage);
        ftp_.WaitForOutcome();
        const int code = ftp_.ReplyCode();
        if (code >= 200 && code < 300)
            return true;
        if (code >= 500 && code < 600)
            return false;
        return std::nullopt;
    }
    // Only a listing is left: the names in the file's folder.
    const std::optional<QStringList> names = ListNames(FtpText::PageFolder(name));
    if (!names)
        return std::nullopt;
    const QString bare = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString &listed : *names)
        if (listed == name || listed.mid(listed.lastIndexOf(QLatin1Char('/')) + 1) == bare)
            return true;
    return false;
}

std::optional<QStringList> modHelpQEN::ListNames(const QString &folder)
{
    if (!ftp_.IsControlConnected())
        return std::nullopt;
    ftp_.SendCommand(folder.isEmpty() ? QStringLiteral("NLST") : QStringLiteral("NLST ") + folder, ftp_.blnTypeImage);
    if (ftp_.WaitForOutcome() != modFTP::Outcome::Succeeded) {
        // An empty folder: some servers answer NLST with 550 or 450.
        const int code = ftp_.ReplyCode();
        if (code == 550 || code == 450)
            return QStringList();
        return std::nullopt;
    }
    QStringList names;
    for (const QByteArray &line : ftp_.ListingData().split('\n')) {
        const QString listed = QString::fromUtf8(line).trimmed();
        if (!listed.isEmpty())
            names << listed;
    }
    return names;
}

void modHelpQEN::LogOffServer(Feedback &feedback, const QString &strStatus)
{
    feedback.SetBusy(true);
    if (ftp_.IsControlConnected() && ftp_.SendCommand(QStringLiteral("QUIT"), ftp_.blnImageMode)) {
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
