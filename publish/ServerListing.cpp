#include "publish/ServerListing.h"

#include "publish/FtpText.h"
#include "publish/modFTP.h"

namespace {

QString BareName(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// The replies of a server that does not know or does not offer a command.
bool NotUnderstood(int code)
{
    return code == 500 || code == 501 || code == 502 || code == 504;
}

}  // namespace

std::optional<FtpListing::Files> ServerListing::Folder(const QString &folder)
{
    const auto it = folders_.constFind(folder);
    if (it != folders_.cend())
        return *it;
    const std::optional<FtpListing::Files> files = List(folder);
    if (files)
        folders_.insert(folder, *files);
    return files;
}

std::optional<FtpListing::Files> ServerListing::Relist(const QString &folder)
{
    // After stores into the folder a 550 or 450 proves nothing: the folder is there.
    const std::optional<FtpListing::Files> files = List(folder, false);
    if (files)
        folders_.insert(folder, *files);
    return files;
}

std::optional<FtpListing::Files> ServerListing::List(const QString &folder, bool refusedIsEmpty)
{
    if (!ftp_.IsControlConnected())
        return std::nullopt;
    const bool machine = Machine();
    if (Ask(machine ? QStringLiteral("MLSD") : QStringLiteral("NLST"), folder))
        return machine ? FtpListing::ReadMlsd(ftp_.ListingData()) : FtpListing::ReadNlst(ftp_.ListingData());
    const int code = ftp_.ReplyCode();
    if (machine && ftp_.IsControlConnected() && NotUnderstood(code)) {
        // Named among the features, yet refused: listed as by a server without it.
        mlsdRefused_ = true;
        return List(folder, refusedIsEmpty);
    }
    // A folder that is not there, or an empty one: servers answer 550 or 450.
    if (refusedIsEmpty && (code == 550 || code == 450))
        return FtpListing::Files();
    return std::nullopt;
}

bool ServerListing::KnownAbsent(const QString &name) const
{
    const auto it = folders_.constFind(FtpText::PageFolder(name));
    return it != folders_.cend() && !it->contains(BareName(name));
}

bool ServerListing::KnownPresent(const QString &name) const
{
    const auto it = folders_.constFind(FtpText::PageFolder(name));
    return it != folders_.cend() && it->contains(BareName(name));
}

bool ServerListing::Connected() const
{
    return ftp_.IsControlConnected();
}

std::optional<qint64> ServerListing::Size(const QString &name)
{
    if (!ftp_.OffersSize() || !ftp_.IsControlConnected())
        return std::nullopt;
    ftp_.SendCommand(QStringLiteral("SIZE ") + name, true);
    ftp_.WaitForOutcome();
    FtpText::Reply reply;
    reply.code = ftp_.ReplyCode();
    reply.lines << ftp_.OutcomeText();
    if (reply.code != 213)
        return std::nullopt;
    return FtpText::ReadSizeReply(reply);
}

std::optional<bool> ServerListing::StillThere(const QString &name)
{
    // A file the server names (2xx) is there, one it refuses (5xx) is not; anything else
    // leaves it unknown.
    const QStringList features = ftp_.Features();
    QString ask;
    if (features.contains(QStringLiteral("MLST")) && !mlstRefused_)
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
        if (ask.startsWith(QLatin1String("MLST")) && NotUnderstood(code) && ftp_.IsControlConnected()) {
            mlstRefused_ = true;  // named among the features, yet refused: asked otherwise
            return StillThere(name);
        }
        if (code >= 500 && code < 600)
            return false;
        return std::nullopt;
    }
    folders_.remove(FtpText::PageFolder(name));
    const std::optional<FtpListing::Files> files = Folder(FtpText::PageFolder(name));
    if (!files)
        return std::nullopt;
    return files->contains(BareName(name));
}

bool ServerListing::Machine() const
{
    return ftp_.Features().contains(QStringLiteral("MLST")) && !mlsdRefused_;
}

bool ServerListing::ListsSizes() const
{
    return Machine() || ftp_.OffersSize();
}

QHash<QString, qint64> ServerListing::ListedSizes(const QStringList &names, const QHash<QString, qint64> &expected)
{
    QStringList folders;
    for (const QString &name : names)
        if (!folders.contains(FtpText::PageFolder(name)))
            folders << FtpText::PageFolder(name);
    QHash<QString, qint64> listed;
    for (const QString &folder : folders) {
        QStringList inFolder;
        for (const QString &name : names)
            if (FtpText::PageFolder(name) == folder)
                inFolder << name;
        if (!Machine()) {
            ProveByList(folder, inFolder, expected, &listed);
            continue;
        }
        const std::optional<FtpListing::Files> files = Relist(folder);
        if (!files || !Machine()) {  // failed, or MLSD refused just now: names without sizes
            SizeEach(inFolder, &listed);
            continue;
        }
        for (auto it = files->cbegin(); it != files->cend(); ++it)
            listed.insert(folder.isEmpty() ? it.key() : folder + QLatin1Char('/') + it.key(), it.value());
    }
    return listed;
}

void ServerListing::SizeEach(const QStringList &names, QHash<QString, qint64> *listed)
{
    // Where the listing cannot tell: each page's SIZE, where the server offers it; else
    // the data connection's proof stands alone, as with a server that has no SIZE.
    for (const QString &name : names) {
        if (!ftp_.IsControlConnected())
            return;
        if (!ftp_.OffersSize())
            listed->insert(name, -1);
        else if (const std::optional<qint64> size = Size(name))
            listed->insert(name, *size);
    }
}

std::optional<FtpListing::Files> ServerListing::ListLong(const QString &folder)
{
    if (!ftp_.IsControlConnected() || !Ask(QStringLiteral("LIST"), folder))
        return std::nullopt;
    return FtpListing::ReadList(ftp_.ListingData());
}

bool ServerListing::Ask(const QString &word, const QString &folder)
{
    ftp_.SendCommand(folder.isEmpty() ? word : word + QLatin1Char(' ') + folder, ftp_.blnTypeImage);
    return ftp_.WaitForOutcome() == modFTP::Outcome::Succeeded;
}

void ServerListing::ProveByList(const QString &folder, const QStringList &names, const QHash<QString, qint64> &expected,
                                QHash<QString, qint64> *listed)
{
    const std::optional<FtpListing::Files> files = ListLong(folder);
    QStringList unproven;
    for (const QString &name : names) {
        const qint64 shown = files ? files->value(BareName(name), -1) : -1;
        if (shown >= 0 && expected.contains(name) && shown == expected.value(name))
            listed->insert(name, shown);
        else
            unproven << name;
    }
    if (unproven.size() == names.size())
        listProvesNothing_ = true;  // another form, most likely: SIZE after each store again
    // The names shown are there now, whatever the run's first listing said.
    const auto known = folders_.find(folder);
    if (files && known != folders_.end())
        for (auto it = files->cbegin(); it != files->cend(); ++it)
            known->insert(it.key(), it.value());
    SizeEach(unproven, listed);
}

bool ServerListing::WorthListing(const QStringList &names) const
{
    // A SIZE is one round trip; in the time of one, a link of a few Mbit/s carries some
    // hundreds of listing lines. A listing itself costs three (the data connection, the
    // command, its end), and LIST may come in a form that proves nothing.
    const qsizetype kLinesPerRoundTrip = 500;
    const qsizetype kPagesForList = 4;
    if (names.size() < kPagesForList || (!Machine() && listProvesNothing_))
        return false;
    QHash<QString, qsizetype> pages;
    for (const QString &name : names)
        ++pages[FtpText::PageFolder(name)];
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        const auto listed = folders_.constFind(it.key());
        if (listed != folders_.cend() && listed->size() > it.value() * kLinesPerRoundTrip)
            return false;
    }
    return true;
}

QString ServerListing::Shortfall(const QHash<QString, qint64> &listed, const QString &remote, const QString &name,
                                 qint64 sent)
{
    const auto it = listed.constFind(remote);
    if (it == listed.cend())
        return QStringLiteral("de server toont %1 niet").arg(remote);
    if (*it >= 0 && *it != sent)
        return QStringLiteral("de server heeft %1 bytes van %2, %3 verzonden").arg(*it).arg(name).arg(sent);
    return QString();
}
