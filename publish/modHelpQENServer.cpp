// What the server holds, for modHelpQEN: the listing at the start of a run, the record of
// what the server confirmed, and the deletions at the end.
#include "publish/modHelpQEN.h"

#include "platform/dao/DaoError.h"
#include "publish/FtpText.h"
#include "publish/PageUpload.h"
#include "publish/PublishedRecord.h"
#include "publish/frmFTP.h"
#include "util/ClassAlgemeenCore.h"

std::optional<QSet<QString>> modHelpQEN::PagesOnServer(RunValues &runValues, Feedback &feedback)
{
    if (blnPublishing_)
        return std::nullopt;
    if (ftp_.IsControlConnected())  // left by a run that stopped before it published
        dssock_.CloseSocket(ftp_.Form().dsSocket1);
    blnPublishing_ = true;
    recorded_.clear();
    listingLost_ = false;
    std::optional<QSet<QString>> names;
    if (OpenSession(runValues, feedback)) {
        std::optional<FtpListing::Files> files = listing_.Folder(QString());
        // Lost while it listed (a server that hung or dropped the session): once more, on a
        // new log-on. Without the listing, pages the server lost would not go again.
        if (!files && !ftp_.IsControlConnected() && LogOnAgain(runValues, feedback, false))
            files = listing_.Folder(QString());
        listingLost_ = !files && !ftp_.IsControlConnected();
        if (listingLost_)
            objAlgemeen_.WriteLogFile(QStringLiteral("De map op de server kon niet worden gelezen: %1")
                                          .arg(ftp_.OutcomeText()));
        if (files) {
            const std::unique_ptr<PublishedRecord> record = OpenRecord(runValues);
            if (record)
                recorded_ = record->Names();
            names = ListedWhole(QString(), *files, record.get());
            ListFoldersOfRecord(*names, record.get());
        }
    }
    blnPublishing_ = false;
    return names;
}

bool modHelpQEN::LogOnAgain(RunValues &runValues, Feedback &feedback, bool keepListing)
{
    objAlgemeen_.WriteLogFile(QStringLiteral("De verbinding met de server viel weg (%1): opnieuw aanmelden")
                                  .arg(ftp_.OutcomeText()));
    dssock_.CloseSocket(ftp_.Form().dsSocket1);
    return OpenSession(runValues, feedback, keepListing);
}

QSet<QString> modHelpQEN::ListedWhole(const QString &folder, const FtpListing::Files &files, const PublishedRecord *record)
{
    // A copy whose listed size is not the one the record holds was changed or cut short
    // behind the program's back: it counts as missing, so that the run makes it again.
    QSet<QString> names;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString name = folder.isEmpty() ? it.key() : folder + QLatin1Char('/') + it.key();
        const std::optional<PublishedRecord::Entry> entry = record ? record->Find(name) : std::nullopt;
        if (entry && it.value() >= 0 && it.value() != entry->size) {
            objAlgemeen_.WriteLogFile(QStringLiteral("De server heeft %1 met %2 bytes, niet %3: het gaat opnieuw")
                                          .arg(name)
                                          .arg(it.value())
                                          .arg(entry->size));
            continue;
        }
        names.insert(name);
    }
    return names;
}

void modHelpQEN::ListFoldersOfRecord(QSet<QString> &names, const PublishedRecord *record)
{
    // The folders an earlier run sent files to (afb/, zoekindex/): the run decides from them
    // which images to send, and which recorded files are still there to delete. A site that
    // never sent to a folder is not asked about one.
    QSet<QString> folders;
    for (const QString &name : recorded_)
        if (!FtpText::PageFolder(name).isEmpty())
            folders.insert(FtpText::PageFolder(name));
    QStringList sorted(folders.begin(), folders.end());
    sorted.sort();
    for (const QString &folder : sorted) {
        const std::optional<FtpListing::Files> files = listing_.Folder(folder);
        if (files)
            names += ListedWhole(folder, *files, record);
    }
}

int modHelpQEN::DeleteFiles(RunValues &runValues, PublishedRecord *record)
{
    runValues.astrDeletedFiles.clear();
    int unconfirmed = 0;
    for (const QString &name : runValues.astrDeleteFiles) {
        QString why;
        if (!ftp_.IsControlConnected()) {
            why = QStringLiteral("geen verbinding meer met de server");
        } else if (listing_.KnownAbsent(name)) {
            runValues.astrDeletedFiles << name;  // the run's listing shows it gone already
        } else {
            ftp_.SendCommand(QStringLiteral("DELE ") + name, ftp_.blnTypeImage);
            ftp_.WaitForOutcome();
            // 550: the server has no such file, which is what was asked; or it may not
            // delete it, which servers word alike: it is asked what it still has.
            const int code = ftp_.ReplyCode();
            const QString reply = ftp_.OutcomeText();
            if (code == 250) {
                runValues.astrDeletedFiles << name;
            } else if (code == 550) {
                const std::optional<bool> still = listing_.StillThere(name);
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
    if (record)
        for (const QString &name : runValues.astrDeletedFiles)
            record->Forget(name);
    return unconfirmed;
}

void modHelpQEN::HoldDeletions(RunValues &runValues)
{
    runValues.astrDeletedFiles.clear();
    if (!runValues.astrDeleteFiles.isEmpty())
        objAlgemeen_.WriteLogFile(runValues.astrDeleteFiles.size() == 1
                                      ? QStringLiteral("1 oude pagina blijft op de server tot alle pagina's gepubliceerd zijn")
                                      : QStringLiteral("%1 oude pagina's blijven op de server tot alle pagina's gepubliceerd zijn")
                                            .arg(runValues.astrDeleteFiles.size()));
}

void modHelpQEN::DeleteLeftovers(const PageUpload &upload, const QStringList &names)
{
    // A run that was stopped may have left pages under their temporary names, in the
    // directory and in the folders this run writes to.
    if (!ftp_.Connection().stored)
        return;
    QStringList folders{QString()};
    for (const QString &name : names)
        if (!folders.contains(FtpText::PageFolder(name)))
            folders << FtpText::PageFolder(name);
    for (const QString &folder : folders) {
        const std::optional<FtpListing::Files> files = listing_.Folder(folder);
        if (!files)
            continue;
        for (auto it = files->keyBegin(); it != files->keyEnd(); ++it) {
            const QString name = folder.isEmpty() ? *it : folder + QLatin1Char('/') + *it;
            if (!upload.IsTemporaryName(name) || !ftp_.IsControlConnected())
                continue;
            ftp_.SendCommand(QStringLiteral("DELE ") + name, ftp_.blnTypeImage);
            if (ftp_.WaitForOutcome() != modFTP::Outcome::Succeeded)
                objAlgemeen_.WriteLogFile(
                    QStringLiteral("Achtergebleven %1 niet verwijderd: %2").arg(name, ftp_.OutcomeText()));
        }
    }
}

std::unique_ptr<PublishedRecord> modHelpQEN::OpenRecord(const RunValues &runValues)
{
    if (!dbHelp_)
        return nullptr;
    QString dir = runValues.strFtpDir;
    const QString target = runValues.strFtpHost.trimmed() + QLatin1Char(' ') + ConvertSlashes(dir);
    try {
        return std::make_unique<PublishedRecord>(*dbHelp_, target);
    } catch (const dao::DaoError &error) {
        objAlgemeen_.WriteLogFile(QStringLiteral("Wat de server heeft is niet te lezen (%1); alle pagina's gaan mee")
                                      .arg(error.Message()));
        return nullptr;
    }
}

void modHelpQEN::WriteRecord(PublishedRecord *record)
{
    if (!record)
        return;
    try {
        record->Flush();
    } catch (const dao::DaoError &error) {
        // The pages are on the server all the same; the next run sends them once more.
        objAlgemeen_.WriteLogFile(QStringLiteral("Wat de server heeft is niet bijgewerkt: %1").arg(error.Message()));
    }
}
