#include "publish/PageUpload.h"

#include "publish/FtpText.h"
#include "publish/ServerListing.h"
#include "publish/modFTP.h"
#include "util/ClassAlgemeenCore.h"

namespace {
const QString kTemporarySuffix = QStringLiteral(".helpqen-tmp");
const QString kNoConnection = QStringLiteral("geen verbinding meer met de server");
}

QString PageUpload::TemporaryName(const QString &name)
{
    return name + kTemporarySuffix;
}

bool PageUpload::IsTemporaryName(const QString &name)
{
    return name.endsWith(kTemporarySuffix);
}

QString PageUpload::RemoteName(const QString &name, bool temporaryNames, const ServerListing &listing)
{
    // A page the run's listing shows absent goes up under its own name: no reader can reach
    // it before the page that links to it, which goes up in a later phase, and one cut short
    // gets no record, so the next run sends it again. The rename is for replacing a page
    // readers may be reading; a name the listing could not tell about counts as present.
    if (!temporaryNames || listing.KnownAbsent(name))
        return name;
    return TemporaryName(name);
}

bool PageUpload::Command(const QString &line)
{
    ftp_.SendCommand(line, ftp_.blnTypeImage);
    return ftp_.WaitForOutcome() == modFTP::Outcome::Succeeded;
}

bool PageUpload::Send(const QString &remote, const QString &path, QString *why)
{
    ftp_.SendCommand(QStringLiteral("STOR ") + remote, true, path);
    if (ftp_.WaitForOutcome() == modFTP::Outcome::Succeeded)
        return true;
    *why = ftp_.OutcomeText();
    return false;
}

PageUpload::Renamed PageUpload::Rename(const QString &remote, const QString &name, QString *why)
{
    if (Command(QStringLiteral("RNFR ") + remote) && Command(QStringLiteral("RNTO ") + name))
        return Renamed::Yes;
    const int code = ftp_.ReplyCode();
    if (!ftp_.IsControlConnected() || code < 500) {
        *why = ftp_.OutcomeText();
        return Renamed::Failed;
    }
    objAlgemeen_.WriteLogFile(QStringLiteral("De server weigert hernoemen (%1): de pagina's gaan voortaan direct "
                                             "onder hun eigen naam")
                                  .arg(ftp_.OutcomeText()));
    temporaryNames_ = false;
    Command(QStringLiteral("DELE ") + remote);
    return Renamed::Refused;
}

bool PageUpload::Store(const QString &name, const QString &path, QString *why)
{
    MakeFolderFor(name);
    const QString remote = RemoteName(name, temporaryNames_, listing_);
    if (!Send(remote, path, why))
        return false;
    if (remote == name)
        return true;
    switch (Rename(remote, name, why)) {
    case Renamed::Yes:
        return true;
    case Renamed::Failed:
        return false;
    case Renamed::Refused:
        break;
    }
    return Store(name, path, why);
}

void PageUpload::StorePhase(const QStringList &names, const QString &htmlDir, ServerListing *proof,
                            const QHash<QString, qint64> &sizes, const Hooks &hooks)
{
    if (proof && !proof->WorthListing(names))
        proof = nullptr;
    if (!proof) {
        for (const QString &name : names) {
            hooks.starting(name);
            QString why = kNoConnection;
            if (ftp_.IsControlConnected() && Store(name, htmlDir + name, &why))
                hooks.proven(name);
            else
                hooks.failed(name, why);
        }
        return;
    }
    ftp_.SetSizeAfterStore(false);
    QStringList pending = names;
    while (!pending.isEmpty()) {
        QStringList sent;
        QHash<QString, QString> remotes;
        for (const QString &name : std::as_const(pending)) {
            hooks.starting(name);
            MakeFolderFor(name);
            const QString remote = RemoteName(name, temporaryNames_, listing_);
            QString why = kNoConnection;
            if (ftp_.IsControlConnected() && Send(remote, htmlDir + name, &why)) {
                sent << name;
                remotes.insert(name, remote);
            } else {
                hooks.failed(name, why);
            }
        }
        pending.clear();
        QStringList sentRemotes;  // in the order sent, so that any SIZE after the listing goes so too
        QHash<QString, qint64> expected;
        for (const QString &name : std::as_const(sent)) {
            sentRemotes << remotes.value(name);
            expected.insert(remotes.value(name), sizes.value(name));
        }
        const QHash<QString, qint64> listed = ftp_.IsControlConnected() ? proof->ListedSizes(sentRemotes, expected)
                                                                        : QHash<QString, qint64>();
        for (const QString &name : std::as_const(sent)) {
            const QString remote = remotes.value(name);
            QString why = ftp_.IsControlConnected() ? ServerListing::Shortfall(listed, remote, name, sizes.value(name))
                                                    : kNoConnection;
            if (!why.isEmpty()) {
                hooks.failed(name, why);
                continue;
            }
            if (remote == name) {
                hooks.proven(name);
                continue;
            }
            switch (Rename(remote, name, &why)) {
            case Renamed::Yes:
                hooks.proven(name);
                break;
            case Renamed::Failed:
                hooks.failed(name, why);
                break;
            case Renamed::Refused:
                pending << name;  // again under its own name, proven by the next listing
                break;
            }
        }
    }
    ftp_.SetSizeAfterStore(true);
}

void PageUpload::MakeFolderFor(const QString &name)
{
    const QString folder = FtpText::PageFolder(name);
    if (folder.isEmpty() || folders_.contains(folder))
        return;
    folders_ << folder;
    ftp_.SendCommand(QStringLiteral("MKD ") + folder, ftp_.blnTypeImage);
    ftp_.WaitForOutcome();
    const int code = ftp_.ReplyCode();
    // 550 and 521 are what servers say when the folder is there already; anything else
    // shows in the STOR that follows.
    if (code != 257 && code != 550 && code != 521)
        objAlgemeen_.WriteLogFile(QStringLiteral("MKD %1: %2").arg(folder, ftp_.OutcomeText()));
}
