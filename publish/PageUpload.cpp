#include "publish/PageUpload.h"

#include "publish/FtpText.h"
#include "publish/modFTP.h"
#include "util/ClassAlgemeenCore.h"

namespace {
const QString kTemporarySuffix = QStringLiteral(".helpqen-tmp");
}

QString PageUpload::TemporaryName(const QString &name)
{
    return name + kTemporarySuffix;
}

bool PageUpload::IsTemporaryName(const QString &name)
{
    return name.endsWith(kTemporarySuffix);
}

bool PageUpload::Command(const QString &line)
{
    ftp_.SendCommand(line, ftp_.blnTypeImage);
    return ftp_.WaitForOutcome() == modFTP::Outcome::Succeeded;
}

bool PageUpload::Store(const QString &name, const QString &path, QString *why)
{
    MakeFolderFor(name);
    if (!temporaryNames_) {
        ftp_.SendCommand(QStringLiteral("STOR ") + name, true, path);
        if (ftp_.WaitForOutcome() == modFTP::Outcome::Succeeded)
            return true;
        *why = ftp_.OutcomeText();
        return false;
    }
    const QString temporary = TemporaryName(name);
    ftp_.SendCommand(QStringLiteral("STOR ") + temporary, true, path);
    if (ftp_.WaitForOutcome() != modFTP::Outcome::Succeeded) {
        *why = ftp_.OutcomeText();
        return false;
    }
    if (Command(QStringLiteral("RNFR ") + temporary) && Command(QStringLiteral("RNTO ") + name))
        return true;
    const int code = ftp_.ReplyCode();
    if (!ftp_.IsControlConnected() || code < 500) {
        *why = ftp_.OutcomeText();
        return false;
    }
    objAlgemeen_.WriteLogFile(QStringLiteral("De server weigert hernoemen (%1): de pagina's gaan voortaan direct "
                                             "onder hun eigen naam")
                                  .arg(ftp_.OutcomeText()));
    temporaryNames_ = false;
    Command(QStringLiteral("DELE ") + temporary);
    return Store(name, path, why);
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
