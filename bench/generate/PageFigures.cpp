/*
 * Times full generation runs against cp -r of the same pages and prints the medians. Each round
 * goes through fixed states of the site folder: empty, holding the same pages, then holding pages
 * that all differ. Generate adds its processor time to two running totals, from which MeasurePages
 * takes differences around the run it wants. The knowledge base it is given is changed along the
 * way: its html directory, website settings and headers. A failed run or copy throws
 * std::runtime_error.
 */
#include "bench/generate/PageFigures.h"

#include "kb/KnowledgeBase.h"
#include "settings/WebsiteSettings.h"
#include "site/GenerateWebSite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Nothing is shown or asked during a timed run; the last warning is kept for the exception
// Generate throws.
class SilentFeedback : public Feedback {
public:
    void ShowStatus(const QString &) override {}
    void ShowWarning(const QString &, const QString &text) override { warning = text; }
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    QString warning;
};

// Seconds of one step, begun with the earlier steps' bytes already on the disk.
template <typename Step>
double Timed(Step step)
{
    ::sync();
    // Started after the sync, so that flushing older bytes is not charged to this step. Nor is
    // what the step itself leaves unwritten in the cache.
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Processor seconds of the thread that makes the pages, over all runs.
double g_mainCpu = 0;

// The system share of g_mainCpu, already contained in it, so the two must not be added.
double g_mainSys = 0;

// Two seconds and 500,000 microseconds give 2.5.
double Seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// RUSAGE_THREAD, a Linux extension, counts the calling thread alone: both readings of a difference
// must come from the same thread, and work done by other threads is left out.
double ThreadCpu()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Of the whole process, every thread: user and system seconds.
std::pair<double, double> ProcessCpu()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
}

double ThreadSys()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return Seconds(usage.ru_stime);
}

void Generate(dao::Database &db)
{
    ForgetPageRecord(db);
    // Taken after the page record is cleared, so the processor totals leave that out, while the
    // elapsed time measured around Generate includes it.
    const double cpuBefore = ThreadCpu();
    const double sysBefore = ThreadSys();
    db.Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = #01/01/1990#"));
    RunValues runValues;
    SilentFeedback feedback;
    // A failed run throws before the totals are raised. The exception copies its text, so the
    // temporary string need not outlive this statement.
    if (!GenerateWebSite(db, runValues, feedback, nullptr))
        throw std::runtime_error(qPrintable(QStringLiteral("generation failed: ") + feedback.warning));
    g_mainCpu += ThreadCpu() - cpuBefore;
    g_mainSys += ThreadSys() - sysBefore;
}

void Copy(const QString &from, const QString &to)
{
    // execute() gives a negative value when cp cannot start or crashes, so one test covers those
    // and cp's own errors.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), from, to}) != 0)
        throw std::runtime_error("cp -r failed");
}

}  // namespace

void ForgetPageRecord(dao::Database &db)
{
    // Where the table does not exist there is nothing to forget, and the DELETE would fail.
    if (db.Table(QStringLiteral("PaginaStand")))
        db.Execute(QStringLiteral("DELETE FROM PaginaStand"));
}

// Sorts its own copy, leaving the caller's order alone. Needs at least one value: 3, 1, 2 gives 2,
// and 4, 1, 3, 2 gives the mean of the middle two, 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Needs at least one round, as the medians are taken of what the rounds collect.
int MeasurePages(const QString &programDir, int rounds)
{
    auto db = kb::OpenKnowledgeBase(programDir);
    const QString site = programDir + QStringLiteral("/pages");
    const QString copy = programDir + QStringLiteral("/pages-copy");
    db->Execute(QStringLiteral("UPDATE Instellingen SET htmldirectory = ?"), {site});
    if (!StoreWebsiteSettings(*db, WebsiteSettings{false, false}).ok())
        return 1;  // the site's search has figures of its own (--search)
    std::vector<double> processUser, processSys, mainSys, mainCpu, runEmpty, cpEmpty, runSame, runChanged, cpOver;
    for (int round = 0; round < rounds; ++round) {
        QDir(site).removeRecursively();
        QDir(copy).removeRecursively();
        // Only site is made again. The first cp must find no copy folder, or it would put the
        // pages in a folder inside it.
        QDir().mkpath(site);
        // The totals grow with all three runs of a round; the readings here and after the first
        // run single out the one into the empty folder.
        const double cpuBefore = g_mainCpu;
        const double sysBefore = g_mainSys;
        const auto processBefore = ProcessCpu();
        runEmpty.push_back(Timed([&] { Generate(*db); }));
        const auto processAfter = ProcessCpu();
        mainCpu.push_back(g_mainCpu - cpuBefore);
        mainSys.push_back(g_mainSys - sysBefore);
        processUser.push_back(processAfter.first - processBefore.first);
        processSys.push_back(processAfter.second - processBefore.second);
        cpEmpty.push_back(Timed([&] { Copy(site, copy); }));
        runSame.push_back(Timed([&] { Generate(*db); }));
        // The copy exists by now, so naming the folder itself would create pages-copy/pages; "/."
        // copies its contents over the files already there.
        cpOver.push_back(Timed([&] { Copy(site + QStringLiteral("/."), copy); }));
        // Every page differs from the one on disk: a header that names the round.
        db->Execute(QStringLiteral("UPDATE Instellingen SET paginaheader = paginaheader || ?, indexheader = indexheader || ?"),
                    {QStringLiteral("<!-- %1 -->").arg(round), QStringLiteral("<!-- %1 -->").arg(round)});
        // No copy is timed for this case: cp rewrites files whatever they held, so cpOver serves
        // as its measure too.
        runChanged.push_back(Timed([&] { Generate(*db); }));
    }
    QDir(site).removeRecursively();
    QDir(copy).removeRecursively();

    const double cpE = Median(cpEmpty);
    const double cpO = Median(cpOver);
    std::printf("  full runs against cp -r, medians of %d alternated rounds:\n", rounds);
    std::printf("    into an empty folder        : run %7.3f s, cp -r %7.3f s = %.2f x\n", Median(runEmpty), cpE,
                Median(runEmpty) / cpE);
    std::printf("      (of which the processor time of the thread that makes the pages: %.3f s, %.3f s in the system)\n",
                Median(mainCpu), Median(mainSys));
    std::printf("      (all threads: %.3f s user, %.3f s system)\n", Median(processUser), Median(processSys));
    std::printf("    over the same site          : run %7.3f s, cp -r %7.3f s = %.2f x\n", Median(runSame), cpO,
                Median(runSame) / cpO);
    std::printf("    over a site of other pages  : run %7.3f s, cp -r %7.3f s = %.2f x\n", Median(runChanged), cpO,
                Median(runChanged) / cpO);
    return 0;
}
