// bench_generate [applications problems]...: fills a knowledge base (fixed seed), times a
// full generation run on it and, as the baseline, a file-by-file copy of the pages it
// wrote. Without arguments it measures 300 x 10 and 300 x 100. Each run goes in a process
// of its own, so that its peak memory is its own and not that of the filling.
// bench_generate --fill <dir> <applications> <problems> and --run <dir> do the two halves
// separately, for a profiler; --pages <dir> <rounds> times full runs against cp -r.
#include "bench/generate/KnowledgeBaseFiller.h"
#include "bench/generate/PageFigures.h"
#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "settings/WebsiteSettings.h"
#include "site/GenerateWebSite.h"
#include "site/SiteSearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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


// One run into htmlDir as it stands; its time in seconds, or a negative number on failure.
double TimedRun(dao::Database &db, RunValues &runValues)
{
    QuietFeedback feedback;
    QElapsedTimer timer;
    timer.start();
    feedback.timer.start();
    const bool ok = GenerateWebSite(db, runValues, feedback, nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(feedback.warning));
        return -1;
    }
    return seconds;
}

// Ten problems spread over the knowledge base get a new word and today's date, as ten
// saves in the main window would; round makes each round's words its own.
void ChangeTenProblems(dao::Database &db, int round)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Probleem"));
    const int problems = rs->Value(0).toInt();
    rs->Close();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 0; i < 10; ++i) {
        const int id = 1 + (i * (problems / 10) + round * 7) % std::max(1, problems);
        db.Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = Uitwerking || ?, Datum = ? WHERE ProbleemID = ?"),
                   {QStringLiteral(" wijziging%1x%2").arg(round).arg(i), today, id});
    }
}

struct IndexFigures {
    int files = 0;
    qint64 bytes = 0;
};

IndexFigures IndexOnDisk(const QString &htmlDir)
{
    IndexFigures figures;
    for (QDirIterator it(htmlDir + QStringLiteral("/zoekindex"), {QStringLiteral("*.js")}, QDir::Files); it.hasNext();) {
        it.next();
        ++figures.files;
        figures.bytes += it.fileInfo().size();
    }
    return figures;
}

IndexFigures IndexWritten(const RunValues &runValues, const QString &htmlDir)
{
    IndexFigures figures;
    for (const QString &name : runValues.astrUploadFiles) {
        if (!name.startsWith(SiteSearchIndex::Folder()))
            continue;
        ++figures.files;
        figures.bytes += QFileInfo(htmlDir + QLatin1Char('/') + name).size();
    }
    return figures;
}

// The data a part file hands to the page: the JSON between the first "(" ... "," and ");".
QJsonObject PartData(const QByteArray &file)
{
    const qsizetype start = file.indexOf(",{");
    const qsizetype end = file.lastIndexOf("});");
    if (start < 0 || end < 0)
        return {};
    return QJsonDocument::fromJson(file.mid(start + 1, end - start)).object();
}

// The most index a query of one word loads, over every word of the index and every key
// typed as a last word: the lists every query loads, the word part and its change part,
// and the title files of the first page of results (20, title matches first).
QPair<qint64, QString> LargestOneWordQuery(const QString &htmlDir)
{
    const QString folder = htmlDir + QStringLiteral("/zoekindex/");
    auto size = [&](const QString &name) { return QFileInfo(folder + name).size(); };
    const qint64 always = size(QStringLiteral("delen.js")) + size(QStringLiteral("wijzigingen.js"))
                          + size(QStringLiteral("applicaties.js"));
    const QByteArray delen = ReadAll(folder + QStringLiteral("delen.js"));
    const QJsonArray keys = QJsonDocument::fromJson(delen.mid(delen.indexOf('('), delen.lastIndexOf(')') - delen.indexOf('(')).mid(1)).array();
    const QByteArray changes = ReadAll(folder + QStringLiteral("wijzigingen.js"));
    const QJsonObject changeData = QJsonDocument::fromJson(changes.mid(changes.indexOf('(') + 1, changes.lastIndexOf(')') - changes.indexOf('(') - 1)).object();
    QSet<QString> changeKeys;
    for (const QJsonValue &key : changeData.value(QStringLiteral("k")).toArray())
        changeKeys.insert(key.toString());
    const QSet<int> replaced = [&] {
        const QVector<int> ids = SearchIndexParts::DecodePostings(changeData.value(QStringLiteral("d")).toString().toLatin1());
        return QSet<int>(ids.begin(), ids.end());
    }();

    qint64 largest = 0;
    QString largestQuery;
    auto consider = [&](const QString &query, const QString &key, const QString &all, const QString &title) {
        QVector<int> ids = SearchIndexParts::DecodePostings(all.toLatin1());
        const QVector<int> inTitle = SearchIndexParts::DecodePostings(title.toLatin1());
        const QSet<int> titleSet(inTitle.begin(), inTitle.end());
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return replaced.contains(id); }), ids.end());
        std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return titleSet.contains(a) && !titleSet.contains(b); });
        QSet<int> blocks;
        for (int i = 0; i < ids.size() && i < 20; ++i)
            blocks.insert(ids.at(i) / SearchIndexParts::kTitleBlock);
        const QString file = SearchIndexParts::KeyFileName(key);
        qint64 bytes = always + size(QStringLiteral("w-%1.js").arg(file));
        if (changeKeys.contains(key))
            bytes += size(QStringLiteral("n-%1.js").arg(file));
        for (int block : blocks)
            bytes += size(QStringLiteral("t-%1.js").arg(block));
        if (bytes > largest) {
            largest = bytes;
            largestQuery = query;
        }
    };
    for (const QJsonValue &keyValue : keys) {
        const QString key = keyValue.toString();
        const QJsonObject part = PartData(ReadAll(folder + QStringLiteral("w-%1.js").arg(SearchIndexParts::KeyFileName(key))));
        consider(key, key, part.value(QStringLiteral("u")).toString(), part.value(QStringLiteral("t")).toString());
        const QJsonObject words = part.value(QStringLiteral("w")).toObject();
        for (auto it = words.begin(); it != words.end(); ++it) {
            const QJsonArray lists = it.value().toArray();
            consider(it.key(), key, lists.at(0).toString(), lists.at(1).toString());
        }
    }
    return {largest, largestQuery};
}

// Search off, then on: full runs alternated with runs in which ten problems changed, with
// what the latter wrote of the index; medians of kRounds each.
int MeasureSearch(const QString &programDir)
{
    constexpr int kRounds = 5;
    auto db = kb::OpenKnowledgeBase(programDir);
    const QString htmlDir = programDir + QStringLiteral("/webs");
    QDir().mkpath(htmlDir);
    db->Execute(QStringLiteral("UPDATE Instellingen SET htmldirectory = ?, Verwerking = #01/01/1990#"), {htmlDir});
    if (!StoreWebsiteSettings(*db, WebsiteSettings{false, false}).ok())
        return 1;

    // Search off: the full run writes everything, the next what ten saves changed.
    RunValues runValues;
    std::vector<double> fullOffRuns, incrementalOffRuns;
    int incrementalPages = 0;
    for (int round = 0; round < kRounds; ++round) {
        db->Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = #01/01/1990#"));
        ForgetPageRecord(*db);
        fullOffRuns.push_back(TimedRun(*db, runValues));
        ChangeTenProblems(*db, round);
        incrementalOffRuns.push_back(TimedRun(*db, runValues));
        incrementalPages = int(runValues.astrUploadFiles.size());
        if (fullOffRuns.back() < 0 || incrementalOffRuns.back() < 0)
            return 1;
    }
    const double fullOff = Median(fullOffRuns);
    const double incrementalOff = Median(incrementalOffRuns);

    // Search on: each full run into a directory without an index, so it builds it whole.
    if (!StoreWebsiteSettings(*db, WebsiteSettings{true, false}).ok())
        return 1;
    std::vector<double> fullOnRuns, incrementalOnRuns;
    IndexFigures fullIndex;
    IndexFigures written;
    int maxFiles = 0;
    qint64 maxBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        QDir(htmlDir).removeRecursively();
        QDir().mkpath(htmlDir);
        db->Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = #01/01/1990#"));
        ForgetPageRecord(*db);
        fullOnRuns.push_back(TimedRun(*db, runValues));
        fullIndex = IndexOnDisk(htmlDir);
        ChangeTenProblems(*db, 10 + round);
        incrementalOnRuns.push_back(TimedRun(*db, runValues));
        if (fullOnRuns.back() < 0 || incrementalOnRuns.back() < 0)
            return 1;
        written = IndexWritten(runValues, htmlDir);
        maxFiles = std::max(maxFiles, written.files);
        maxBytes = std::max(maxBytes, written.bytes);
    }
    const double fullOn = Median(fullOnRuns);
    const double incrementalOn = Median(incrementalOnRuns);
    const IndexFigures index = IndexOnDisk(htmlDir);
    const auto query = LargestOneWordQuery(htmlDir);

    std::printf("  medians of %d rounds, each a full run and then one with 10 problems changed:\n", kRounds);
    std::printf("  search off, full run           : %8.3f s\n", fullOff);
    std::printf("  search off, 10 problems changed: %8.3f s  = %.3f x the full run   (%d pages)\n", incrementalOff,
                incrementalOff / fullOff, incrementalPages);
    std::printf("  search on,  full run           : %8.3f s  = %.3f x the run without search   (index: %d files, %.2f MB)\n",
                fullOn, fullOn / fullOff, fullIndex.files, Mb(fullIndex.bytes));
    std::printf("  search on,  10 problems changed: %8.3f s  = %.3f x the full run with search\n", incrementalOn,
                incrementalOn / fullOn);
    std::printf("    index files rewritten        : %d files, %.1f KB = %.2f %% of the index (%d files, %.2f MB); most in a round: %d files, %.1f KB\n",
                written.files, double(written.bytes) / 1e3, 100.0 * double(written.bytes) / double(index.bytes), index.files,
                Mb(index.bytes), maxFiles, double(maxBytes) / 1e3);
    std::printf("  largest one-word query loads   : %.1f KB of index (\"%s\")\n", double(query.first) / 1e3,
                qPrintable(query.second));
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
    std::fputs(qPrintable(RunChild({QStringLiteral("--search"), programDir})), stdout);
    std::fflush(stdout);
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
        if (arguments.size() == 2 && arguments.first() == QLatin1String("--search"))
            return MeasureSearch(arguments.at(1));
        if (arguments.size() == 3 && arguments.first() == QLatin1String("--pages"))
            return MeasurePages(arguments.at(1), arguments.at(2).toInt());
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
