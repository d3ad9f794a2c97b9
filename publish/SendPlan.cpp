#include "publish/SendPlan.h"

#include "publish/FtpText.h"
#include "publish/PublishedRecord.h"
#include "publish/ServerListing.h"
#include "site/PageDigest.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

int Rank(const QString &name)
{
    if (name.startsWith(QLatin1String("afb/")))
        return 0;
    if (name.startsWith(QLatin1String("qen")))
        return 1;
    if (name.startsWith(QLatin1String("appl")))
        return 2;
    if (name == QLatin1String("index.html"))
        return 4;
    return 3;
}

bool Unchanged(const QString &name, const SendPlan::Page &page, const PublishedRecord &record, ServerListing &listing)
{
    const std::optional<PublishedRecord::Entry> entry = record.Find(name);
    if (!entry || entry->sha256 != page.sha256 || entry->size != page.size)
        return false;
    const std::optional<FtpListing::Files> files = listing.Folder(FtpText::PageFolder(name));
    const QString bare = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (!files || !files->contains(bare))
        return false;  // deleted or lost on the server: sent again
    qint64 size = files->value(bare);
    if (size < 0) {
        // A listing of names alone: the size, where the server tells it.
        const std::optional<qint64> asked = listing.Size(name);
        size = asked ? *asked : page.size;
    }
    return size == page.size;
}

}  // namespace

SendPlan PlanSending(const UploadFileList &files, const QString &htmlDir, const PublishedRecord *record,
                     ServerListing &listing)
{
    SendPlan plan;
    static const QRegularExpression link(QStringLiteral("HREF=\"\\s*(qen[0-9]+\\.html)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    QHash<QString, int> listedAt;  // a problem page's place in its application page
    for (const QString &name : files) {
        QFile file(htmlDir + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;  // its STOR says why
        const QByteArray bytes = file.readAll();
        plan.pages.insert(name, SendPlan::Page{bytes.size(), PageDigest::Sha256Hex(bytes)});
        if (Rank(name) == 2) {
            QRegularExpressionMatchIterator it = link.globalMatch(QString::fromLatin1(bytes));
            while (it.hasNext()) {
                const QString page = it.next().captured(1);
                if (!listedAt.contains(page))
                    listedAt.insert(page, int(listedAt.size()));
            }
        }
    }
    QStringList ordered = files.toList();
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString &a, const QString &b) {
        const int ra = Rank(a);
        const int rb = Rank(b);
        if (ra != rb || ra != 1)
            return ra < rb;
        return listedAt.value(a, INT_MAX) < listedAt.value(b, INT_MAX);
    });
    for (const QString &name : ordered) {
        const auto page = plan.pages.constFind(name);
        if (record && page != plan.pages.cend() && Unchanged(name, *page, *record, listing))
            plan.unchanged << name;
        else
            plan.send << name;
    }
    return plan;
}

QList<QStringList> SendPlan::Phases() const
{
    QList<QStringList> phases;
    int rank = -1;
    for (const QString &name : send) {
        if (phases.isEmpty() || Rank(name) != rank)
            phases.append(QStringList());
        rank = Rank(name);
        phases.last() << name;
    }
    return phases;
}
