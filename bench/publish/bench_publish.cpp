// Publishes the 500 pages of a generated site to loopback FTP servers (pyftpdlib; vsftpd
// passive only, plain and FTPS with TLS session reuse required) in active and passive mode,
// and prints the wall time beside curl and lftp (mirror -R) storing the same files over one
// control connection in the same mode and security, measured in the same run; then how many
// of 20 FTPS publishing runs to vsftpd succeeded, and the processor time the program uses
// while it waits.
//
//   bench_publish                  every row, 3 rounds
//   bench_publish --rounds R --rows 0,3   R rounds (medians), only these rows (numbered from 0)
#include "publish/ConnectionTest.h"
#include "publish/modHelpQEN.h"
#include "site/RunValues.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/publish/TestCertificates.h"
#include "tests/publish/VsftpdServer.h"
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

// These credentials go to the two pyftpdlib servers. The vsftpd targets take theirs from
// VsftpdServer::User() and VsftpdServer::Password() instead, so a change here does not reach them.
const QString kUser = QStringLiteral("helpdesk");
const QString kPassword = QStringLiteral("bench-pw");

// Stands in for the user during publishing: it has no password to offer when asked, so a run
// cannot sit waiting for a person. Each status text overwrites the previous one, which leaves the
// final one for the silent-server line at the end of main.
class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &text) override { last = text; }
    void ShowWarning(const QString &, const QString &) override {}
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
    QString last;
};

// Adds user and system time. RUSAGE_SELF covers this process alone, so the processor time of the
// curl and lftp child processes is not in it. The absolute value means little by itself; callers
// subtract two readings taken around the work.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The pages of a site with 480 problems and 19 applications: HTML text of 2 to 8 KB.
QMap<QString, QByteArray> GeneratePages()
{
    // The seed is fixed, so repeated runs of the same build publish identical pages and their
    // times can be compared.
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
        // The length is drawn before the text, one draw per page, and the loops below then fill
        // the page up to it.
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
        // The closing text is 16 bytes, so cutting at target - 16 makes the page exactly target
        // long. For a target of 2048 the loop stops at 2028 bytes or more; a page of 2090 is cut
        // to 2032 and ends at 2048. A page that stopped at 2029 is not cut and ends at 2045, a few
        // bytes short.
        page.truncate(target - 16);
        page += "\r\n</body></html>";
        pages.insert(name, page);
    }
    return pages;
}

// Writes the pages under their map keys into a directory that must already exist. WriteOnly
// truncates, so a repeated call replaces the contents, while files that are not in the map stay as
// they are.
void WritePages(const QString &dir, const QMap<QString, QByteArray> &pages)
{
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        QFile file(dir + QLatin1Char('/') + it.key());
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
    }
}

// Reads the files straight from the server's directory on disk, not through FTP, and compares them
// byte for byte. A missing, shortened or altered page is not counted; extra files in the directory
// go unnoticed.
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

// One server as the clients reach it.
struct Target {
    QString name;
    QString host;  // "127.0.0.1:<port>"
    quint16 port = 0;
    QString root;
    QString user;
    QString password;
    bool tls = false;
    // Takes a path relative to root. It is called before a client starts its clock, so creating
    // the directory is not part of the measured time.
    std::function<void(const QString &)> makeDir;
    std::function<QString(const QString &)> ftpPath;  // how a client names root/relative
};

struct Row {
    QString label;
    // Not owned: it points at a Target local to main, which has to outlive the row.
    const Target *target = nullptr;
    ConnectionSettings settings;
};

// Seconds, and how many pages arrived whole; a negative time when the client failed to run.
struct Timing {
    double seconds = -1;
    // The Run functions leave this at 0; main fills it in from CountArrived once the client has
    // ended.
    int arrived = 0;
    // Empty when the client reported no trouble. The session reuse runs rely on that, as they
    // require an empty note for success.
    QString note;
};

QString Url(const Target &target, const QString &remote)
{
    return QStringLiteral("ftp://127.0.0.1:%1/%2/").arg(target.port).arg(remote);
}

Timing RunCurl(const Row &row, const QString &localDir, const QStringList &names, const QString &remote,
               const QString &caFile)
{
    QStringList arguments = {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-u"),
                             row.target->user + QLatin1Char(':') + row.target->password};
    if (row.settings.mode == ConnectionSettings::Mode::Actief)
        arguments << QStringLiteral("--ftp-port") << QStringLiteral("127.0.0.1");
    else
        arguments << QStringLiteral("--ftp-pasv");
    if (row.settings.security == ConnectionSettings::Security::Ftps)
        arguments << QStringLiteral("--ssl-reqd") << QStringLiteral("--cacert") << caFile;
    // QProcess starts curl without a shell, so curl itself expands the braces. {a.html,b.html}
    // becomes two uploads within one process, which lets it keep its control connection. The names
    // are bare because the working directory is localDir.
    arguments << QStringLiteral("-T") << QLatin1Char('{') + names.join(QLatin1Char(',')) + QLatin1Char('}')
              << Url(*row.target, remote);
    QProcess curl;
    curl.setWorkingDirectory(localDir);
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    // Started before the process is, so curl's own start-up counts in its time. The same holds for
    // lftp, whereas RunOurs times a call within this process.
    clock.start();
    curl.start(QStringLiteral("curl"), arguments);
    Timing timing;
    // Allows 10 seconds to start and 10 minutes to finish. On either time-out the seconds stay at
    // -1, which keeps the run out of the figures, and the QProcess destructor kills a process that
    // is still running.
    if (!curl.waitForStarted(10000) || !curl.waitForFinished(600000)) {
        timing.note = QStringLiteral("curl did not run");
        return timing;
    }
    timing.seconds = clock.nsecsElapsed() / 1e9;
    // A non-zero exit code only adds a note and keeps the time. Whether that time counts is
    // decided in main, by the number of pages that arrived.
    if (curl.exitCode() != 0)
        timing.note = QStringLiteral("curl exit %1").arg(curl.exitCode());
    return timing;
}

// Turns the row's mode and security into lftp settings, followed by open and mirror, all joined
// with semicolons into one -c script. The settings come before open so that they already apply to
// the connection. cmd:fail-exit makes lftp stop at a failing command, so that a failed log-on or
// mirror shows in the exit code.
Timing RunLftp(const Row &row, const QString &localDir, const QString &remote, const QString &caFile)
{
    const bool passive = row.settings.mode == ConnectionSettings::Mode::Passief;
    const bool ftps = row.settings.security == ConnectionSettings::Security::Ftps;
    QStringList script = {
        QStringLiteral("set cmd:fail-exit yes"),
        QStringLiteral("set net:max-retries 1"),
        QStringLiteral("set net:timeout 20"),
        QStringLiteral("set ftp:passive-mode %1").arg(passive ? "on" : "off"),
        QStringLiteral("set ftp:ssl-allow %1").arg(ftps ? "yes" : "no"),
    };
    if (ftps)
        script << QStringLiteral("set ftp:ssl-force yes") << QStringLiteral("set ftp:ssl-protect-data yes")
               << QStringLiteral("set ssl:ca-file %1").arg(caFile);
    // In active mode the client tells the server where to connect back to; this puts the loopback
    // address in the PORT command.
    if (!passive)
        script << QStringLiteral("set ftp:port-ipv4 127.0.0.1");
    script << QStringLiteral("open -u %1,%2 127.0.0.1:%3")
                  .arg(row.target->user, row.target->password)
                  .arg(row.target->port)
           << QStringLiteral("mirror -R --no-perms --parallel=1 %1 %2").arg(localDir, row.target->ftpPath(remote));
    QProcess lftp;
    lftp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lftp.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    lftp.start(QStringLiteral("lftp"), {QStringLiteral("-c"), script.join(QStringLiteral("; "))});
    Timing timing;
    if (!lftp.waitForStarted(10000) || !lftp.waitForFinished(600000)) {
        timing.note = QStringLiteral("lftp did not run");
        return timing;
    }
    timing.seconds = clock.nsecsElapsed() / 1e9;
    if (lftp.exitCode() != 0)
        timing.note = QStringLiteral("lftp exit %1").arg(lftp.exitCode());
    return timing;
}

// Publishes once with the shared publisher. It sets only the host, the account, the remote
// directory and the connection settings, which stay in place for the next call; the caller must
// already have set strHtmlDir and astrUploadFiles and written the pages. The time is filled in
// even when publishing fails, and the note then carries the publisher's message.
Timing RunOurs(const Row &row, modHelpQEN &publisher, RunValues &runValues, QuietFeedback &feedback,
               const QString &remote, double *cpu)
{
    runValues.strFtpHost = row.target->host;
    runValues.strFtpUser = row.target->user;
    runValues.strFtpPassword = row.target->password;
    runValues.strFtpDir = row.target->ftpPath(remote) + QLatin1Char('/');
    publisher.FTP().SetConnectionSettings(row.settings);
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const bool published = publisher.PublishSite(runValues, feedback);
    Timing timing;
    timing.seconds = clock.nsecsElapsed() / 1e9;
    *cpu = CpuSeconds() - cpuBefore;
    if (!published)
        timing.note = QStringLiteral("helpqen: ") + publisher.LastMessage();
    return timing;
}

// A negative time means there is no valid measurement and is shown as a dash.
QString Seconds(const Timing &timing)
{
    return timing.seconds < 0 ? QStringLiteral("-") : QString::number(timing.seconds, 'f', 3);
}

}  // namespace

// The servers, targets, rows and publisher are locals that depend on each other: the targets'
// lambdas hold references to the servers, and the rows hold pointers to the targets. Keep them
// declared in that order, so that nothing is destroyed while something else still refers to it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as soon as it is measured
    const QStringList arguments = app.arguments();
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    // Without the option, or without a value after it, there are 3 rounds. Zero, a negative number
    // or text that is not a number gives 1, so at least one round is measured.
    const int rounds = roundsAt >= 0 && roundsAt + 1 < arguments.size() ? std::max(1, arguments.at(roundsAt + 1).toInt()) : 3;
    QList<int> chosenRows;
    const qsizetype rowsAt = arguments.indexOf(QStringLiteral("--rows"));
    if (rowsAt >= 0 && rowsAt + 1 < arguments.size())
        for (const QString &r : arguments.at(rowsAt + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            chosenRows << r.toInt();
    const QMap<QString, QByteArray> pages = GeneratePages();
    // QMap keeps its keys sorted as text, so this list starts with appl1.html, appl10.html,
    // appl11.html and not in the order of generation. Both the upload list and curl's file list
    // follow it.
    const QStringList names = pages.keys();
    qint64 totalBytes = 0;
    for (const QByteArray &page : pages)
        totalBytes += page.size();

    TestCertificates certificates;
    QString error;
    if (!certificates.Make(&error)) {
        std::fprintf(stderr, "bench_publish: %s\n", qPrintable(error));
        return 1;
    }
    // The FTPS server's CA, trusted as other OpenSSL-based tools trust it.
    qputenv("SSL_CERT_FILE", certificates.CaFile().toLocal8Bit());

    PyFtpServer pyftpd(kUser, kPassword);
    if (!pyftpd.Start(&error)) {
        std::fprintf(stderr, "bench_publish: %s\n", qPrintable(error));
        return 1;
    }
    PyFtpOptions tlsOptions;
    tlsOptions.certificateFile = certificates.CertificateWithKey(certificates.Trusted());
    tlsOptions.tlsRequired = true;
    PyFtpServer pyftpdTls(kUser, kPassword, tlsOptions);
    // Unlike the plain pyftpdlib server above, this one and the two vsftpd servers may fail to
    // start. The message goes to stderr, their rows are left out and the benchmark goes on.
    const bool pyTlsUp = pyftpdTls.Start(&error);
    if (!pyTlsUp)
        std::fprintf(stderr, "bench_publish: pyftpdlib FTPS: %s\n", qPrintable(error));
    VsftpdServer vsftpdPlain(VsftpdServer::Security::Plain);
    VsftpdServer vsftpdTls(VsftpdServer::Security::Ftps, certificates.Trusted());
    const bool plainUp = vsftpdPlain.Start(&error);
    if (!plainUp)
        std::fprintf(stderr, "bench_publish: vsftpd: %s\n", qPrintable(error));
    const bool tlsUp = vsftpdTls.Start(&error);
    if (!tlsUp)
        std::fprintf(stderr, "bench_publish: vsftpd FTPS: %s\n", qPrintable(error));

    // Built after Start, because the port and root are copied here. Targets of servers that did
    // not start are built as well, but no row in the table below points at them.
    const Target pyTarget{QStringLiteral("pyftpdlib"), pyftpd.HostSetting(), pyftpd.Port(), pyftpd.Root(), kUser,
                          kPassword, false,
                          [&pyftpd](const QString &dir) { QDir(pyftpd.Root()).mkpath(dir); },
                          [](const QString &dir) { return QLatin1Char('/') + dir; }};
    const Target pyTlsTarget{QStringLiteral("pyftpdlib"), pyftpdTls.HostSetting(), pyftpdTls.Port(), pyftpdTls.Root(),
                             kUser, kPassword, true,
                             [&pyftpdTls](const QString &dir) { QDir(pyftpdTls.Root()).mkpath(dir); },
                             [](const QString &dir) { return QLatin1Char('/') + dir; }};
    const Target vsPlainTarget{QStringLiteral("vsftpd"), vsftpdPlain.HostSetting(), vsftpdPlain.Port(),
                               vsftpdPlain.Root(), VsftpdServer::User(), VsftpdServer::Password(), false,
                               [&vsftpdPlain](const QString &dir) { vsftpdPlain.MakeDirectory(dir); },
                               [&vsftpdPlain](const QString &dir) { return vsftpdPlain.FtpPath(dir); }};
    const Target vsTlsTarget{QStringLiteral("vsftpd"), vsftpdTls.HostSetting(), vsftpdTls.Port(), vsftpdTls.Root(),
                             VsftpdServer::User(), VsftpdServer::Password(), true,
                             [&vsftpdTls](const QString &dir) { vsftpdTls.MakeDirectory(dir); },
                             [&vsftpdTls](const QString &dir) { return vsftpdTls.FtpPath(dir); }};
    auto settings = [](ConnectionSettings::Mode mode, ConnectionSettings::Security security) {
        ConnectionSettings s;
        s.mode = mode;
        s.security = security;
        return s;
    };
    using M = ConnectionSettings::Mode;
    using S = ConnectionSettings::Security;
    QList<Row> rows = {
        {QStringLiteral("active plain -> pyftpdlib"), &pyTarget, settings(M::Actief, S::Geen)},
        {QStringLiteral("passive plain -> pyftpdlib"), &pyTarget, settings(M::Passief, S::Geen)},
    };
    if (pyTlsUp)
        rows << Row{QStringLiteral("passive FTPS -> pyftpdlib"), &pyTlsTarget, settings(M::Passief, S::Ftps)};
    if (plainUp)
        rows << Row{QStringLiteral("passive plain -> vsftpd"), &vsPlainTarget, settings(M::Passief, S::Geen)};
    if (tlsUp)
        rows << Row{QStringLiteral("passive FTPS -> vsftpd"), &vsTlsTarget, settings(M::Passief, S::Ftps)};

    // The numbers refer to the table as just built, so a server that did not start shifts the rows
    // after it: without pyftpdlib FTPS, number 2 is the plain vsftpd row. Numbers beyond the table
    // match nothing, repeated ones do not repeat a row, and the table's order is kept.
    if (!chosenRows.isEmpty()) {
        QList<Row> kept;
        for (qsizetype r = 0; r < rows.size(); ++r)
            if (chosenRows.contains(int(r)))
                kept << rows.at(r);
        rows = kept;
    }

    QTemporaryDir work;
    // The source directory of curl and lftp, written once. The publisher has its own, htmlDir,
    // which is written afresh before each of its timed runs.
    const QString localDir = work.filePath(QStringLiteral("pages"));
    const QString htmlDir = work.filePath(QStringLiteral("html"));
    QDir().mkpath(localDir);
    QDir().mkpath(htmlDir);
    WritePages(localDir, pages);

    ClassAlgemeenCore objAlgemeen(work.path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    QuietFeedback feedback;
    RunValues runValues;
    runValues.strHtmlDir = htmlDir + QLatin1Char('/');
    runValues.astrUploadFiles = names;

    std::printf("publishing %lld pages, %lld bytes, to loopback servers; %d rounds each, best and median shown\n",
                static_cast<long long>(pages.size()), static_cast<long long>(totalBytes), rounds);
    std::printf("%-28s %-5s %10s %10s %10s %8s %12s %10s\n", "row", "round", "curl s", "lftp s", "helpqen s",
                "ratio", "helpqen pg/s", "CPU s");
    QStringList summary;
    QStringList medians;
    int rowNo = 0;
    for (const Row &row : rows) {
        ++rowNo;
        const bool ours = true;
        // 1e9 stands for no result; the code below tests for it and prints a dash.
        double best[3] = {1e9, 1e9, 1e9};
        QList<double> all[3];
        QStringList notes;
        for (int round = 1; round <= rounds; ++round) {
            // Each row, round and client gets its own remote directory, such as r1-2/curl, so that
            // CountArrived cannot mistake pages from an earlier run for new ones.
            const QString base = QStringLiteral("r%1-%2").arg(rowNo).arg(round);
            Timing timings[3];
            // The clients take turns within a round, so a change in the machine's load affects
            // them alike. helpqen has to come last, because the line printed after it compares it
            // with the other two times of that round.
            for (int client = 0; client < 3; ++client) {
                const QString remote = base + QStringLiteral("/") + QStringList{"curl", "lftp", "helpqen"}[client];
                row.target->makeDir(remote);
                double cpu = 0;
                // curl is left out of the FTPS rows: against vsftpd's required session reuse
                // most of its transfers get 522 and each waits, which says nothing of speed.
                if (client == 0 && row.settings.security == S::Ftps)
                    timings[0].note = QStringLiteral("not run");
                else if (client == 0)
                    timings[0] = RunCurl(row, localDir, names, remote, certificates.CaFile());
                else if (client == 1)
                    timings[1] = RunLftp(row, localDir, remote, certificates.CaFile());
                else if (ours) {
                    // Done before RunOurs starts its clock, so writing the source pages is not in
                    // its time.
                    WritePages(htmlDir, pages);
                    timings[2] = RunOurs(row, publisher, runValues, feedback, remote, &cpu);
                }
                timings[client].arrived = CountArrived(row.target->root + QLatin1Char('/') + remote, pages);
                if (timings[client].arrived != pages.size() && timings[client].note != QLatin1String("not run")
                    && (client != 2 || ours)) {
                    notes << QStringLiteral("%1 %2/%3 pages%4")
                                 .arg(QStringList{"curl", "lftp", "helpqen"}[client])
                                 .arg(timings[client].arrived)
                                 .arg(pages.size())
                                 .arg(timings[client].note.isEmpty() ? QString()
                                                                     : QStringLiteral(" (") + timings[client].note
                                                                           + QLatin1Char(')'));
                    // A client that skipped pages would look fast, so an incomplete run loses its
                    // time: it shows as a dash and enters neither the best nor the median.
                    timings[client].seconds = -1;
                }
                if (timings[client].seconds >= 0) {
                    best[client] = std::min(best[client], timings[client].seconds);
                    all[client] << timings[client].seconds;
                }
                if (client == 2 && ours) {
                    // The faster of the two other clients in this round. With curl at 2.0 s, lftp
                    // at 1.5 s and helpqen at 1.2 s the ratio is 1.2 / 1.5 = 0.80, and 500 pages
                    // give 416.7 pages per second. Where a time is missing, 0.00 is printed in
                    // place of the ratio.
                    const double faster = std::min(timings[0].seconds < 0 ? 1e9 : timings[0].seconds,
                                                   timings[1].seconds < 0 ? 1e9 : timings[1].seconds);
                    std::printf("%-28s %-5d %10s %10s %10s %8.2f %12.1f %10.3f\n", qPrintable(row.label), round,
                                qPrintable(Seconds(timings[0])), qPrintable(Seconds(timings[1])),
                                qPrintable(Seconds(timings[2])),
                                timings[2].seconds < 0 || faster >= 1e9 ? 0.0 : timings[2].seconds / faster,
                                timings[2].seconds < 0 ? 0.0 : pages.size() / timings[2].seconds, cpu);
                } else if (client == 2) {
                    std::printf("%-28s %-5d %10s %10s %10s\n", qPrintable(row.label), round,
                                qPrintable(Seconds(timings[0])), qPrintable(Seconds(timings[1])), "niet beschikbaar");
                }
            }
        }
        for (const QString &note : notes)
            std::printf("       incomplete: %s\n", qPrintable(note));
        double median[3] = {1e9, 1e9, 1e9};
        for (int client = 0; client < 3; ++client) {
            // After sorting, the element at size / 2 is the middle one: the second of three. With
            // an even count it is the higher of the two middle values, so of two times the slower
            // is shown.
            std::sort(all[client].begin(), all[client].end());
            if (!all[client].isEmpty())
                median[client] = all[client].at(all[client].size() / 2);
        }
        const auto shown = [](double s) { return s < 1e9 ? QString::number(s, 'f', 3) : QStringLiteral("-"); };
        const double medianBase = std::min(median[0], median[1]);
        medians << QStringLiteral("%1: curl %2 s, lftp %3 s, helpqen %4 s, ratio to the faster %5")
                       .arg(row.label, shown(median[0]), shown(median[1]), shown(median[2]),
                            median[2] < 1e9 && medianBase < 1e9 ? QString::number(median[2] / medianBase, 'f', 2)
                                                                : QStringLiteral("-"));
        // The lowest times may come from different rounds, so this ratio need not equal one
        // printed in the rows above.
        const double baseline = std::min(best[0], best[1]);
        // Only printed beside the ratio; missing the goal does not change the exit code.
        const double goal = row.settings.security == S::Ftps ? 1.3 : 1.0;
        if (!ours)
            summary << QStringLiteral("%1: curl %2 s, lftp %3 s, helpqen niet beschikbaar")
                           .arg(row.label, best[0] < 1e9 ? QString::number(best[0], 'f', 3) : QStringLiteral("-"),
                                best[1] < 1e9 ? QString::number(best[1], 'f', 3) : QStringLiteral("-"));
        else
            summary << QStringLiteral("%1: curl %2 s, lftp %3 s, helpqen %4 s, ratio to the faster %5 (goal <= %6)")
                           .arg(row.label, best[0] < 1e9 ? QString::number(best[0], 'f', 3) : QStringLiteral("-"),
                                best[1] < 1e9 ? QString::number(best[1], 'f', 3) : QStringLiteral("-"),
                                best[2] < 1e9 ? QString::number(best[2], 'f', 3) : QStringLiteral("-"),
                                best[2] < 1e9 && baseline < 1e9 ? QString::number(best[2] / baseline, 'f', 2)
                                                                : QStringLiteral("-"),
                                QString::number(goal, 'f', 1));
    }
    std::printf("best of %d:\n", rounds);
    for (const QString &line : summary)
        std::printf("  %s\n", qPrintable(line));
    std::printf("median of %d:\n", rounds);
    for (const QString &line : medians)
        std::printf("  %s\n", qPrintable(line));

    // Session reuse on every data connection of every run, not most of them.
    const Row reuse{QStringLiteral("FTPS reuse"), &vsTlsTarget, settings(M::Passief, S::Ftps)};
    if (!tlsUp) {
        std::printf("FTPS to vsftpd with session reuse required: niet beschikbaar\n");
    } else {
        // In the sorted list the first 25 names are the 19 appl pages, index.html and qen1, qen10,
        // qen100, qen101 and qen102.
        const QStringList some = names.mid(0, 25);
        QMap<QString, QByteArray> somePages;
        for (const QString &name : some)
            somePages.insert(name, pages.value(name));
        // The publisher now gets the short list, matching the pages written before each run; the
        // full list is put back after the last run.
        runValues.astrUploadFiles = some;
        int succeeded = 0;
        QString firstFailure;
        for (int run = 1; run <= 20; ++run) {
            const QString remote = QStringLiteral("reuse%1").arg(run);
            vsftpdTls.MakeDirectory(remote);
            WritePages(htmlDir, somePages);
            double cpu = 0;
            const Timing timing = RunOurs(reuse, publisher, runValues, feedback, remote, &cpu);
            // Both conditions are needed: the publisher reported success, and all 25 pages stand
            // unchanged in this run's own directory.
            if (timing.note.isEmpty() && CountArrived(vsftpdTls.Root() + QLatin1Char('/') + remote, somePages)
                                             == some.size())
                ++succeeded;
            else if (firstFailure.isEmpty())
                firstFailure = timing.note;
        }
        std::printf("FTPS to vsftpd with session reuse required: %d of 20 runs succeeded (25 pages each)%s\n",
                    succeeded, firstFailure.isEmpty() ? "" : qPrintable(QStringLiteral("; first failure: ") + firstFailure));
        runValues.astrUploadFiles = names;
    }

    // Waiting: a server that accepts the connection and never greets. The log-on waits
    // out its time-out; the processor should stay idle meanwhile.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which serverPort() returns below. Clients can
    // connect, but nothing here writes to them, so the greeting an FTP client waits for does not
    // come.
    silent.listen(QHostAddress::LocalHost, 0);
    FtpTimeouts timeouts;
    // Shortens only the log-on time-out, to 3 seconds; the other time-outs keep their defaults. It
    // must be set before PublishSite is called.
    timeouts.logOnMs = 3000;
    publisher.SetTimeouts(timeouts);
    runValues.strFtpHost = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    // Puts back the default settings, since RunOurs left those of its last row in the publisher.
    // The user, password and remote directory in runValues do stay from that run.
    publisher.FTP().SetConnectionSettings(ConnectionSettings());
    const double cpuBefore = CpuSeconds();
    QElapsedTimer waitClock;
    waitClock.start();
    // The result is not looked at, because this run is not expected to publish anything; what
    // counts is the time and processor use until it gives up. For example, 0.003 s of CPU over 3 s
    // of waiting is printed as 0.10%.
    publisher.PublishSite(runValues, feedback);
    const double waited = waitClock.nsecsElapsed() / 1e9;
    const double cpuWaiting = CpuSeconds() - cpuBefore;
    std::printf("waiting for a silent server: %.3f s wall, %.4f s CPU (%.2f%% of one core); status \"%s\"\n", waited,
                cpuWaiting, 100.0 * cpuWaiting / waited, qPrintable(feedback.last));
    return 0;
}
