// bench_generate [applications problems]...: fills a knowledge base (fixed seed), times a
// full generation run on it and, as the baseline, a file-by-file copy of the pages it
// wrote. Without arguments it measures 300 x 10 and 300 x 100. Each run goes in a process
// of its own, so that its peak memory is its own and not that of the filling.
// bench_generate --fill <dir> <applications> <problems> and --run <dir> do the two halves
// separately, for a profiler.
#include "bench/generate/KnowledgeBaseFiller.h"
#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "site/GenerateWebSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Keeps the time of each status text: the end of each phase.
class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &text) override
    {
        phases.append(qMakePair(text, timer.nsecsElapsed()));
    }
    void ShowWarning(const QString &, const QString &text) override { warning = text; }
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    QElapsedTimer timer;
    QList<QPair<QString, qint64>> phases;
    QString warning;
};

long PeakKib()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Mb(qint64 bytes) { return double(bytes) / 1e6; }

// Copies every file of from into to, one by one, reading and writing each whole.
qint64 CopyDirectory(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    qint64 bytes = 0;
    // An iterator, not a list: the bench itself must not add to the peak it reports.
    for (QDirIterator it(from, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        QFile in(path);
        QFile out(to + QLatin1Char('/') + it.fileName());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw std::runtime_error("copy failed");
        const QByteArray data = in.readAll();
        if (out.write(data) != data.size())
            throw std::runtime_error("copy failed");
        bytes += data.size();
    }
    return bytes;
}

qint64 DirectoryBytes(const QString &directory, int *files)
{
    qint64 bytes = 0;
    *files = 0;
    for (QDirIterator it(directory, QDir::Files); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
        ++*files;
    }
    return bytes;
}

// The measured part, in its own process: a full generation run (every problem gets its
// page) into a fresh directory, then the copy of that directory; three times, keeping the
// fastest of each, so that a busy machine disturbs the figures less.
int MeasureRun(const QString &programDir)
{
    constexpr int kRounds = 3;
    auto db = kb::OpenKnowledgeBase(programDir);
    const long peakBefore = PeakKib();
    qint64 runNs = 0;
    qint64 copyNs = 0;
    qint64 bytes = 0;
    int pages = 0;
    int files = 0;
    QList<QPair<QString, qint64>> phases;
    for (int round = 0; round < kRounds; ++round) {
        const QString htmlDir = programDir + QStringLiteral("/web%1").arg(round);
        const QString copyDir = programDir + QStringLiteral("/copy%1").arg(round);
        QDir().mkpath(htmlDir);
        db->Execute(QStringLiteral("UPDATE Instellingen SET htmldirectory = ?, Verwerking = #01/01/1990#"), {htmlDir});

        RunValues runValues;
        QuietFeedback feedback;
        QElapsedTimer timer;
        timer.start();
        feedback.timer.start();
        const bool ok = GenerateWebSite(*db, runValues, feedback, nullptr);
        const qint64 ns = timer.nsecsElapsed();
        if (!ok) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(feedback.warning));
            return 1;
        }
        bytes = DirectoryBytes(htmlDir, &files);
        pages = int(runValues.astrUploadFiles.size());

        timer.restart();
        CopyDirectory(htmlDir, copyDir);
        const qint64 copy = timer.nsecsElapsed();
        if (round == 0 || ns < runNs) {
            runNs = ns;
            phases = feedback.phases;
        }
        if (round == 0 || copy < copyNs)
            copyNs = copy;
        QDir(htmlDir).removeRecursively();
        QDir(copyDir).removeRecursively();
    }
    const long peakRun = PeakKib();

    const double runS = double(runNs) / 1e9;
    const double copyS = double(copyNs) / 1e9;
    std::printf("  generation run : %8.3f s %9.0f pages/s %8.1f MB/s   (%d pages, %.1f MB)\n", runS, pages / runS,
                Mb(bytes) / runS, pages, Mb(bytes));
    std::printf("  baseline copy  : %8.3f s %9.0f files/s %8.1f MB/s   (%d files, %.1f MB)\n", copyS, files / copyS,
                Mb(bytes) / copyS, files, Mb(bytes));
    std::printf("  run / copy     : %8.2f x   (fastest of %d each)\n", runS / copyS, kRounds);
    qint64 phaseStart = 0;
    for (const auto &phase : phases) {
        std::printf("    %-40s after %6.3f s (%.3f s)\n", qPrintable(phase.first), double(phase.second) / 1e9,
                    double(phase.second - phaseStart) / 1e9);
        phaseStart = phase.second;
    }
    std::printf("  peak resident  : %8ld KiB (%ld KiB before the first run)\n", peakRun, peakBefore);
    std::printf("peak_kib=%ld ratio=%.3f\n", peakRun, runS / copyS);
    return 0;
}

// A program directory with a filled knowledge base and an empty html directory.
int Fill(const QString &programDir, int nApplications, int nProblems)
{
    QElapsedTimer timer;
    timer.start();
    QDir().mkpath(programDir + QStringLiteral("/web"));
    kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(programDir));
    auto db = kb::OpenKnowledgeBase(programDir);
    const FillFigures filled = FillKnowledgeBase(*db, programDir + QStringLiteral("/web"), nApplications, nProblems, 20240501u);
    std::printf("%d applications x %d problems (%d problems, %.1f M characters of text; filled in %.1f s)\n",
                filled.applications, nProblems, filled.problems, double(filled.textCharacters) / 1e6,
                double(timer.elapsed()) / 1000.0);
    return 0;
}

struct Figures {
    long peakKib = 0;
    double ratio = 0;
};

// Runs this tool with arguments in a process of its own and returns what it printed.
// The peak memory a process reports includes what its parent held when it was started,
// so the parent stays small: it neither fills nor generates itself.
QString RunChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("a measuring process failed");
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

Figures Measure(int nApplications, int nProblems)
{
    QTemporaryDir dir;
    const QString programDir = dir.path();
    std::fputs(qPrintable(RunChild({QStringLiteral("--fill"), programDir, QString::number(nApplications),
                                    QString::number(nProblems)})),
               stdout);
    std::fflush(stdout);
    const QString out = RunChild({QStringLiteral("--run"), programDir});
    Figures figures;
    static const QRegularExpression machine(QStringLiteral("^peak_kib=(\\d+) ratio=([0-9.]+)$"), QRegularExpression::MultilineOption);
    const auto m = machine.match(out);
    QString shown = out;
    shown.remove(machine);
    while (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    std::fputs(qPrintable(shown + QLatin1Char('\n')), stdout);
    if (m.hasMatch()) {
        figures.peakKib = m.captured(1).toLong();
        figures.ratio = m.captured(2).toDouble();
    }
    return figures;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    try {
        if (arguments.size() == 2 && arguments.first() == QLatin1String("--run"))
            return MeasureRun(arguments.at(1));
        if (arguments.size() == 4 && arguments.first() == QLatin1String("--fill"))
            return Fill(arguments.at(1), arguments.at(2).toInt(), arguments.at(3).toInt());

        QList<QPair<int, int>> sizes;
        for (int i = 0; i + 1 < arguments.size(); i += 2)
            sizes.append({arguments.at(i).toInt(), arguments.at(i + 1).toInt()});
        if (sizes.isEmpty())
            sizes = {{300, 10}, {300, 100}};
        QList<Figures> results;
        for (const auto &size : sizes) {
            if (size.first < 1 || size.second < 0 || size.first > 32767 || qint64(size.first) * size.second > 32767) {
                std::fprintf(stderr, "ids stay within 32767: %d x %d is too many\n", size.first, size.second);
                return 2;
            }
            results.append(Measure(size.first, size.second));
        }
        if (results.size() >= 2 && results.first().peakKib > 0)
            std::printf("peak memory, largest against smallest run: %+.1f %%\n",
                        100.0 * double(results.last().peakKib - results.first().peakKib) / double(results.first().peakKib));
    } catch (const dao::DaoError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
