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
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        QFile in(source.filePath(name));
        QFile out(to + QLatin1Char('/') + name);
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
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files);
    for (const QFileInfo &info : entries)
        bytes += info.size();
    *files = entries.size();
    return bytes;
}

// The measured part, in its own process: one generation run, then the copy.
int MeasureRun(const QString &programDir)
{
    const QString htmlDir = programDir + QStringLiteral("/web");
    auto db = kb::OpenKnowledgeBase(programDir);
    RunValues runValues;
    QuietFeedback feedback;
    const long peakBefore = PeakKib();
    QElapsedTimer timer;
    timer.start();
    feedback.timer.start();
    const bool ok = GenerateWebSite(*db, runValues, feedback, nullptr);
    const qint64 runNs = timer.nsecsElapsed();
    const long peakRun = PeakKib();
    if (!ok) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(feedback.warning));
        return 1;
    }
    db.reset();
    int files = 0;
    const qint64 bytes = DirectoryBytes(htmlDir, &files);

    timer.restart();
    const qint64 copied = CopyDirectory(htmlDir, programDir + QStringLiteral("/copy"));
    const qint64 copyNs = timer.nsecsElapsed();

    const double runS = double(runNs) / 1e9;
    const double copyS = double(copyNs) / 1e9;
    std::printf("  generation run : %8.3f s %9.0f pages/s %8.1f MB/s   (%d pages, %.1f MB)\n", runS,
                runValues.astrUploadFiles.size() / runS, Mb(bytes) / runS, int(runValues.astrUploadFiles.size()), Mb(bytes));
    std::printf("  baseline copy  : %8.3f s %9.0f files/s %8.1f MB/s   (%d files, %.1f MB)\n", copyS, files / copyS,
                Mb(copied) / copyS, files, Mb(copied));
    std::printf("  run / copy     : %8.2f x\n", runS / copyS);
    qint64 phaseStart = 0;
    for (const auto &phase : feedback.phases) {
        std::printf("    %-40s after %6.3f s (%.3f s)\n", qPrintable(phase.first), double(phase.second) / 1e9,
                    double(phase.second - phaseStart) / 1e9);
        phaseStart = phase.second;
    }
    std::printf("  peak resident  : %8ld KiB (%ld KiB before the run)\n", peakRun, peakBefore);
    std::printf("peak_kib=%ld ratio=%.3f\n", peakRun, runS / copyS);
    return 0;
}

struct Figures {
    long peakKib = 0;
    double ratio = 0;
};

Figures Measure(int nApplications, int nProblems)
{
    QTemporaryDir dir;
    const QString programDir = dir.path();
    kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(programDir));
    QDir().mkpath(programDir + QStringLiteral("/web"));
    QElapsedTimer timer;
    timer.start();
    {
        auto db = kb::OpenKnowledgeBase(programDir);
        const FillFigures filled = FillKnowledgeBase(*db, programDir + QStringLiteral("/web"), nApplications, nProblems, 20240501u);
        std::printf("%d applications x %d problems (%d problems, %.1f M characters of text; filled in %.1f s)\n",
                    filled.applications, nProblems, filled.problems, double(filled.textCharacters) / 1e6,
                    double(timer.elapsed()) / 1000.0);
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), programDir});
    child.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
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
        if (arguments.size() == 4 && arguments.first() == QLatin1String("--fill")) {
            // For profiling: a filled program directory to run --run on.
            const QString programDir = arguments.at(1);
            QDir().mkpath(programDir + QStringLiteral("/web"));
            kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(programDir));
            auto db = kb::OpenKnowledgeBase(programDir);
            FillKnowledgeBase(*db, programDir + QStringLiteral("/web"), arguments.at(2).toInt(), arguments.at(3).toInt(), 20240501u);
            return 0;
        }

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
