#include "publish/SendPlan.h"

#include "publish/FtpText.h"
#include "publish/PublishedRecord.h"
#include "publish/ServerListing.h"
#include "site/PageDigest.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

int Rank(const QString &name)
{
    // What the pages show or send a reader to (the images, the style sheet, the search page
    // of their search form) first, so that a page never goes up before what it needs; then
    // the pages, each before the pages that link to it.
    if (name.startsWith(QLatin1String("afb/")) || name.endsWith(QLatin1String(".css"))
        || name == QLatin1String("zoeken.html"))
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
    // The digest leaves the credit time line out, the sizes do not: that line may be longer
    // or shorter from run to run (the hour, midnight, summer time). The server's copy must be
    // the one recorded, whole.
    const std::optional<PublishedRecord::Entry> entry = record.Find(name);
    if (!entry || entry->sha256 != page.sha256)
        return false;
    const std::optional<FtpListing::Files> files = listing.Folder(FtpText::PageFolder(name));
    const QString bare = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (!files || !files->contains(bare))
        return false;  // deleted or lost on the server: sent again
    qint64 size = files->value(bare);
    if (size < 0) {
        // A listing of names alone: the size, where the server tells it.
        const std::optional<qint64> asked = listing.Size(name);
        size = asked ? *asked : entry->size;
    }
    return size == entry->size;
}

// What PlanSending needs of one local file.
struct LocalPage {
    bool read = false;
    SendPlan::Page page;
    QStringList links;  // of an application page: the problem pages it lists, in its order
};

LocalPage ReadLocalPage(const QString &path, bool applicationPage, const QRegularExpression &link)
{
    LocalPage local;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return local;  // its STOR says why
    const QByteArray bytes = file.readAll();
    local.read = true;
    local.page = SendPlan::Page{bytes.size(), PageDigest::Sha256Hex(bytes)};
    if (applicationPage) {
        QRegularExpressionMatchIterator it = link.globalMatch(QString::fromLatin1(bytes));
        while (it.hasNext())
            local.links << it.next().captured(1);
    }
    return local;
}

// Reading and hashing every page is most of a plan's time (SHA-256 runs at some 160 MB/s
// here), so a large site is read by a few threads; each takes the next file in turn.
std::vector<LocalPage> ReadLocalPages(const QStringList &names, const QString &htmlDir)
{
    std::vector<LocalPage> pages(std::size_t(names.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        const QRegularExpression link(QStringLiteral("HREF=\"\\s*(qen[0-9]+\\.html)\""),
                                      QRegularExpression::CaseInsensitiveOption);
        for (qsizetype i = next++; i < names.size(); i = next++)
            pages[std::size_t(i)] = ReadLocalPage(htmlDir + names.at(i), Rank(names.at(i)) == 2, link);
    };
    constexpr qsizetype kThreadsFrom = 64;  // below this a thread costs more than it saves
    const int threads = names.size() < kThreadsFrom ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;  // the threads there are (this one at least) read the rest
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return pages;
}

}  // namespace

SendPlan PlanSending(const UploadFileList &files, const QString &htmlDir, const PublishedRecord *record,
                     ServerListing &listing)
{
    SendPlan plan;
    const QStringList names = files.toList();
    const std::vector<LocalPage> local = ReadLocalPages(names, htmlDir);
    QHash<QString, int> listedAt;  // a problem page's place in its application page
    for (qsizetype i = 0; i < names.size(); ++i) {
        const LocalPage &page = local[std::size_t(i)];
        if (!page.read)
            continue;
        plan.pages.insert(names.at(i), page.page);
        for (const QString &linked : page.links)
            if (!listedAt.contains(linked))
                listedAt.insert(linked, int(listedAt.size()));
    }
    QStringList ordered = names;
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
