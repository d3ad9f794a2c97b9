// bench_database [problems]: the file beside the program and a PostgreSQL server (started
// here, syncing to disk as an installed one does) side by side, in the same run:
//   - a full generation run of the same knowledge base (300 applications, 30,000 problems
//     by default; same texts, fixed seed), copied file -> server with --copy-database's code;
//   - saves per second with 8 copies of the program saving at once (20 saves each, as
//     separate processes), every save checked afterwards.
// bench_database --save <dir or URL> <count> <tag> <start ms> is one saving copy.
#include "bench/generate/KnowledgeBaseFiller.h"
#include "kb/KnowledgeBase.h"
#include "kb/KnowledgeBaseCopy.h"
#include "kb/ProblemStore.h"
#include "kb/Schema.h"
#include "platform/dao/DaoError.h"
#include "site/GenerateWebSite.h"
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <limits>

namespace {

// Lets a run go on without anyone to answer: a password request gets no value, and the last
// warning is kept for Generation to print.
class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &) override {}
    void ShowWarning(const QString &, const QString &text) override { warning = text; }
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    QString warning;
};

// Anything containing "://" is taken as a server URL, all else as a directory.
std::unique_ptr<dao::Database> Open(const QString &where)
{
    return where.contains(QLatin1String("://")) ? kb::OpenKnowledgeBase(QString(), where) : kb::OpenKnowledgeBase(where);
}

// The work of one child process. It opens the database before waiting for the common start, so
// that connecting is not counted in the saving time.
int SaveCopy(const QString &where, int count, const QString &tag, qint64 start)
{
    auto db = Open(where);
    const qint64 wait = start - QDateTime::currentMSecsSinceEpoch();
    // When opening took longer than the lead time, wait is negative and saving starts at once;
    // cast to unsigned it would become an enormous sleep.
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    int failures = 0;
    const qint64 first = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        // Every fourth save goes to an application all copies share: with 20 saves that is i = 0,
        // 4, 8, 12 and 16, so 8 copies send 40 saves to it and 120 to their own. The tag and
        // number in the title, such as c3-7, keep the problems apart.
        const QString application = i % 4 == 0 ? QStringLiteral("Gedeeld") : QStringLiteral("Eigen ") + tag;
        const kb::SaveOutcome outcome = kb::SaveProblem(
            *db, {application, tag + QLatin1Char('-') + QString::number(i), QStringLiteral("Uitwerking\r\nregel 2"),
                  QStringLiteral("<PRE>oplossing</PRE>")},
            QString());
        if (!outcome.stored) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
            ++failures;
        }
    }
    // When this copy saved: the parent measures from the first save of any copy to the last.
    std::printf("%lld %lld\n", static_cast<long long>(first), static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    // The exit code tells the parent that a save failed. Messages go to stderr, so that stdout
    // holds nothing but the two times it parses.
    return failures == 0 ? 0 : 1;
}

// Returns the first field of the first row; -1, which no count can be, stands for an empty result.
qint64 Count(dao::Database &db, const QString &statement)
{
    auto rs = db.OpenRecordset(statement);
    return rs->Eof() ? -1 : rs->Fields(0).Value().toLongLong();
}

// 8 copies x 20 saves at once; returns saves per second, or -1 when a save was lost.
double ConcurrentSaves(const QString &where, int copies, int saves)
{
    // Two seconds for the processes to start and connect. The moment is passed as wall-clock time
    // because separate processes can compare that.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < copies; ++c) {
        auto p = std::make_unique<QProcess>();
        // Errors appear on the console directly, while stdout stays with this process to be read
        // below.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--save"), where, QString::number(saves), QStringLiteral("c%1").arg(c), QString::number(start)});
        processes.push_back(std::move(p));
    }
    bool ok = true;
    // Opposite extremes, so the first reported pair replaces both.
    qint64 firstSave = std::numeric_limits<qint64>::max(), lastSave = 0;
    for (auto &p : processes) {
        p->waitForFinished(-1);
        // After one failure ok stays false, but the loop still waits for the other copies, so none
        // is saving while the rows are counted.
        ok = ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        const QStringList times = QString::fromLocal8Bit(p->readAllStandardOutput()).split(QLatin1Char(' '));
        if (times.size() == 2) {
            firstSave = std::min(firstSave, times[0].toLongLong());
            lastSave = std::max(lastSave, times[1].trimmed().toLongLong());
        }
    }
    // At least one millisecond, which keeps the rate finite and also covers the case where no copy
    // reported its times.
    const double seconds = double(std::max<qint64>(lastSave - firstSave, 1)) / 1000.0;
    auto db = Open(where);
    const qint64 stored = Count(*db, QStringLiteral("SELECT count(*) FROM Probleem"));
    const qint64 distinct = Count(*db, QStringLiteral("SELECT count(DISTINCT ProbleemID) FROM Probleem"));
    std::printf("    %d copies x %d saves: %lld stored, %lld distinct ids, %.2f s%s\n", copies, saves,
                static_cast<long long>(stored), static_cast<long long>(distinct), seconds, ok ? "" : " (a copy failed)");
    // For 8 copies of 20 saves this wants 160 rows with 160 different ids. The counts cover the
    // whole table, so the database must hold no problems beforehand.
    if (!ok || stored != copies * saves || distinct != stored)
        return -1;
    return double(stored) / seconds;
}

// One full generation run; returns seconds (pages in *pages).
double Generation(dao::Database &db, int *pages)
{
    RunValues runValues;
    QuietFeedback feedback;
    QElapsedTimer timer;
    timer.start();
    // Only this call is timed. A failed run still returns its seconds, and shows itself by -1
    // pages.
    const bool ok = GenerateWebSite(db, runValues, feedback, nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *pages = ok ? int(runValues.astrUploadFiles.size()) : -1;
    if (!ok)
        std::printf("    the run failed: %s\n", qPrintable(feedback.warning));
    return seconds;
}

// The filler's dates begin in 2015, so this cut-off lies before all of them. It is set again
// before each run, so both rounds start alike.
void ResetCutOff(dao::Database &db)
{
    db.Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = '1990-01-01'"));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // Six arguments including the program's own name: the form in which ConcurrentSaves starts
        // this same executable. It must be tested first, or a child would start a server and
        // benchmark of its own.
        if (args.size() == 6 && args.at(1) == QLatin1String("--save"))
            return SaveCopy(args.at(2), args.at(3).toInt(), args.at(4), args.at(5).toLongLong());

        const int problems = args.size() > 1 ? args.at(1).toInt() : 30000;
        const int applications = 300;
        // Declared before the connections opened below, so it is destroyed after them.
        PostgresServer server(true);
        if (!server.IsRunning()) {
            std::fprintf(stderr, "bench_database: PostgreSQL did not start: %s\n", qPrintable(server.Error()));
            return 1;
        }
        QTemporaryDir dir;
        const QString web = dir.filePath(QStringLiteral("web"));
        QDir().mkpath(web);
        kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(dir.path()));
        {
            // The block closes this connection before CopyKnowledgeBase is given the same file.
            auto file = kb::OpenKnowledgeBase(dir.path());
            // Whole numbers: 30,000 over 300 gives 100 problems each, while 1,000 gives 3 each and
            // so 900 in all.
            FillKnowledgeBase(*file, web, applications, problems / applications, 20240501u);
        }
        const QString url = server.CreateDatabase();
        QElapsedTimer copyTimer;
        copyTimer.start();
        const Result<QString> copied = kb::CopyKnowledgeBase(kb::KnowledgeBasePath(dir.path()), url);
        if (!copied) {
            std::fprintf(stderr, "bench_database: %s\n", qPrintable(copied.message()));
            return 1;
        }
        std::printf("Knowledge base: %d applications x %d problems; copied file -> PostgreSQL in %.1f s\n", applications,
                    problems / applications, double(copyTimer.elapsed()) / 1000.0);

        std::printf("Full generation run (every page written; best of 2):\n");
        // Higher than any real time, so the first round always replaces it. File and server take
        // turns within a round, which spreads a passing load on the machine over both.
        double fileS = 1e9, serverS = 1e9;
        int filePages = 0, serverPages = 0;
        for (int round = 0; round < 2; ++round) {
            {
                auto file = kb::OpenKnowledgeBase(dir.path());
                ResetCutOff(*file);
                fileS = std::min(fileS, Generation(*file, &filePages));
            }
            {
                auto pg = kb::OpenKnowledgeBase(QString(), url);
                ResetCutOff(*pg);
                serverS = std::min(serverS, Generation(*pg, &serverPages));
            }
        }
        std::printf("  file (SQLite)     : %6d pages in %6.2f s  %8.0f pages/s\n", filePages, fileS, filePages / fileS);
        std::printf("  server (PostgreSQL): %6d pages in %6.2f s  %8.0f pages/s\n", serverPages, serverS, serverPages / serverS);
        std::printf("  server / file     : %.2fx the time\n", serverS / fileS);

        std::printf("Concurrent saves (8 copies at once, each save its own transaction):\n");
        QTemporaryDir saveDir;
        kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(saveDir.path()));
        // Each side gets a knowledge base other than the one filled above, whose problems would
        // upset the count of stored rows.
        const double fileRate = ConcurrentSaves(saveDir.path(), 8, 20);
        const double serverRate = ConcurrentSaves(server.CreateDatabase(), 8, 20);
        std::printf("  file (SQLite)     : %8.0f saves/s\n", fileRate);
        std::printf("  server (PostgreSQL): %8.0f saves/s\n", serverRate);
        // A lost save makes its rate -1; the figures are still printed, and the exit code reports
        // it.
        return fileRate < 0 || serverRate < 0 ? 1 : 0;
    } catch (const dao::DaoError &error) {
        std::fprintf(stderr, "bench_database: %s\n", qPrintable(error.Message()));
        return 1;
    }
}
