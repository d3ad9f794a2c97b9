#include "publish/LinkGuard.h"

#include "publish/ServerListing.h"

#include <QFile>

namespace {
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

void LinkGuard::Failed(const QString &name)
{
    anyFailed_ = true;
    // The old copy of a page the server held still answers its links.
    if (!listing_.KnownPresent(name))
        missing_.insert(name.toUtf8());
}

QString LinkGuard::MissingLink(const QByteArray &page) const
{
    if (missing_.isEmpty())
        return QString();
    // Every link the program writes is an attribute in double quotes.
    for (qsizetype at = page.indexOf("=\""); at >= 0; at = page.indexOf("=\"", at)) {
        qsizetype begin = at + 2;
        const qsizetype end = page.indexOf('"', begin);
        if (end < 0)
            break;
        qsizetype last = end;
        // The classic pages break the line inside the quotes.
        while (begin < last && IsSpace(page.at(begin)))
            ++begin;
        while (last > begin && IsSpace(page.at(last - 1)))
            --last;
        const QByteArray target = QByteArray::fromRawData(page.constData() + begin, last - begin);
        if (missing_.contains(target))
            return QString::fromUtf8(target);
        at = end + 1;
    }
    return QString();
}

QStringList LinkGuard::Passable(const QStringList &phase, const QString &htmlDir,
                                const std::function<void(const QString &, const QString &)> &held)
{
    if (missing_.isEmpty())
        return phase;
    QStringList going;
    for (const QString &name : phase) {
        QString link;
        if (listing_.KnownPresent(name)) {
            QFile file(htmlDir + name);
            if (file.open(QIODevice::ReadOnly))
                link = MissingLink(file.readAll());
        }
        if (link.isEmpty()) {
            going << name;
            continue;
        }
        anyFailed_ = true;  // its old copy stays, and may link to the pages this run would delete
        held(name, QStringLiteral("het zou verwijzen naar %1, dat niet op de server staat; de oude versie blijft staan")
                       .arg(link));
    }
    return going;
}
