// Publishes the 500 pages of a generated site to a loopback pyftpdlib server and prints the
// wall time beside curl storing the same files over one control connection in active mode,
// measured in the same run, and the processor time the program uses while it waits.
#include "publish/modHelpQEN.h"
#include "site/RunValues.h"
#include "tests/publish/PyFtpServer.h"
#include "util/ClassAlgemeenCore.h"
#include "util/Feedback.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

const QString kUser = QStringLiteral("helpdesk");
const QString kPassword = QStringLiteral("bench-pw");

class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &text) override { last = text; }
    void ShowWarning(const QString &, const QString &) override {}
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    QString last;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The pages of a site with 480 problems and 19 applications: HTML text of 2 to 8 KB.
QMap<QString, QByteArray> GeneratePages()
{
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> size(2048, 8192);
    std::uniform_int_distribution<int> wordLength(2, 11);
    std::uniform_int_distribution<int> letter('a', 'z');
    QStringList names;
    for (int i = 1; i <= 480; ++i)
        names << QStringLiteral("qen%1.html").arg(i);
    for (int i = 1; i <= 19; ++i)
        names << QStringLiteral("appl%1.html").arg(i);
    names << QStringLiteral("index.html");
    QMap<QString, QByteArray> pages;
    for (const QString &name : names) {
        const int target = size(random);
        QByteArray page = "<html><head><title>Electronische vraagbak QEN</title></head><body>\r\n";
        while (page.size() < target - 20) {
            QByteArray line = "<p>";
            while (line.size() < 70) {
                const int n = wordLength(random);
                for (int k = 0; k < n; ++k)
                    line += static_cast<char>(letter(random));
                line += ' ';
            }
            page += line + "</p>\r\n";
        }
        page.truncate(target - 16);
        page += "\r\n</body></html>";
        pages.insert(name, page);
    }
    return pages;
}

void WritePages(const QString &dir, const QMap<QString, QByteArray> &pages)
{
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        QFile file(dir + QLatin1Char('/') + it.key());
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
    }
}

int CountArrived(const QString &dir, const QMap<QString, QByteArray> &pages)
{
    int same = 0;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        QFile file(dir + QLatin1Char('/') + it.key());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == it.value())
            ++same;
    }
    return same;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QMap<QString, QByteArray> pages = GeneratePages();
    qint64 totalBytes = 0;
    for (const QByteArray &page : pages)
        totalBytes += page.size();

    PyFtpServer server(kUser, kPassword);
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "bench_publish: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir work;
    const QString curlDir = work.filePath(QStringLiteral("curl-pages"));
    const QString htmlDir = work.filePath(QStringLiteral("html"));
    QDir().mkpath(curlDir);
    QDir().mkpath(htmlDir);
    WritePages(curlDir, pages);

    ClassAlgemeenCore objAlgemeen(work.path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    QuietFeedback feedback;
    RunValues runValues;
    runValues.strHtmlDir = htmlDir + QLatin1Char('/');
    runValues.strFtpHost = server.HostSetting();
    runValues.strFtpUser = kUser;
    runValues.strFtpPassword = kPassword;
    runValues.astrUploadFiles = pages.keys();

    std::printf("publishing %lld pages, %lld bytes, to pyftpdlib on %s\n", static_cast<long long>(pages.size()),
                static_cast<long long>(totalBytes), qPrintable(server.HostSetting()));
    std::printf("%-6s %12s %12s %8s %14s %12s\n", "round", "curl s", "helpqen s", "ratio", "helpqen pg/s",
                "helpqen CPU s");
    double bestCurl = 1e9;
    double bestOurs = 1e9;
    double cpuOfBest = 0;
    for (int round = 1; round <= 3; ++round) {
        const QString remote = QStringLiteral("run%1").arg(round);
        QDir(server.Root()).mkpath(remote + QStringLiteral("/curl"));
        QDir(server.Root()).mkpath(remote + QStringLiteral("/helpqen"));

        QProcess curl;
        curl.setWorkingDirectory(curlDir);
        curl.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString glob = QLatin1Char('{') + pages.keys().join(QLatin1Char(',')) + QLatin1Char('}');
        QElapsedTimer curlClock;
        curlClock.start();
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--ftp-port"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("-u"), kUser + QLatin1Char(':') + kPassword, QStringLiteral("-T"), glob,
                    QStringLiteral("ftp://127.0.0.1:%1/%2/curl/").arg(server.Port()).arg(remote)});
        curl.waitForFinished(600000);
        const double curlSeconds = curlClock.nsecsElapsed() / 1e9;
        const int curlArrived = CountArrived(server.Root() + QLatin1Char('/') + remote + QStringLiteral("/curl"), pages);

        WritePages(htmlDir, pages);
        runValues.strFtpDir = QLatin1Char('\\') + remote + QStringLiteral("\\helpqen\\");
        const double cpuBefore = CpuSeconds();
        QElapsedTimer ourClock;
        ourClock.start();
        const bool published = publisher.PublishSite(runValues, feedback);
        const double ourSeconds = ourClock.nsecsElapsed() / 1e9;
        const double cpu = CpuSeconds() - cpuBefore;
        const int ourArrived =
            CountArrived(server.Root() + QLatin1Char('/') + remote + QStringLiteral("/helpqen"), pages);

        std::printf("%-6d %12.3f %12.3f %8.2f %14.1f %12.3f\n", round, curlSeconds, ourSeconds,
                    ourSeconds / curlSeconds, pages.size() / ourSeconds, cpu);
        if (!published || ourArrived != pages.size() || curlArrived != pages.size())
            std::printf("       incomplete: helpqen %d/%lld (%s), curl %d/%lld (exit %d)\n", ourArrived,
                        static_cast<long long>(pages.size()), qPrintable(publisher.LastMessage()), curlArrived,
                        static_cast<long long>(pages.size()), curl.exitCode());
        bestCurl = std::min(bestCurl, curlSeconds);
        if (ourSeconds < bestOurs) {
            bestOurs = ourSeconds;
            cpuOfBest = cpu;
        }
    }
    std::printf("best: curl %.3f s, helpqen %.3f s, ratio %.2f (goal <= 1.30); helpqen %.1f pages/s, %.0f KB/s, "
                "CPU %.3f s of %.3f s wall\n",
                bestCurl, bestOurs, bestOurs / bestCurl, pages.size() / bestOurs, totalBytes / bestOurs / 1024.0,
                cpuOfBest, bestOurs);

    // Waiting: a server that accepts the connection and never greets. The log-on waits
    // out its time-out; the processor should stay idle meanwhile.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    FtpTimeouts timeouts;
    timeouts.logOnMs = 3000;
    publisher.SetTimeouts(timeouts);
    runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    const double cpuBefore = CpuSeconds();
    QElapsedTimer waitClock;
    waitClock.start();
    publisher.PublishSite(runValues, feedback);
    const double waited = waitClock.nsecsElapsed() / 1e9;
    const double cpuWaiting = CpuSeconds() - cpuBefore;
    std::printf("waiting for a silent server: %.3f s wall, %.4f s CPU (%.2f%% of one core); status \"%s\"\n", waited,
                cpuWaiting, 100.0 * cpuWaiting / waited, qPrintable(feedback.last));
    return 0;
}
