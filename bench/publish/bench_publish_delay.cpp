// Publishing over a link where every control reply arrives D ms late (a threaded pyftpdlib
// that sends each reply D ms after making it), passive and plain: the program with one
// connection without a Verbinding row, and with a row on one and on four connections, each
// as a first publish (no name on the server) and as a republish (every name there, every
// page changed); beside curl over one connection and lftp mirror -R with 1 and 4
// connections, with and without temporary names. Rounds alternate the clients; best and
// median are printed. Then an incremental run: 10 changed problems of a published site,
// files sent and seconds.
//
//   bench_publish_delay            200 pages, D = 20 ms, 1 round; incremental of 300
//   bench_publish_delay --full     500 and 5,000 pages, 3 rounds; incremental of 30,000
//   bench_publish_delay --pages N --rounds R --problems M    (N or M = 0: that part left out)
//   --clients 0,5,...     only these rows of the table (numbered from 0, as printed)
//   --delay D             replies D ms late instead of 20 (0: no delay)
//   --on-their-way        the server goes on working while its replies are on their way,
//                         as over a distant link; without it each session waits for its
//                         reply to leave, as a slow server does
//   --changed N           the incremental run changes N problems instead of 10
//   --mlsd-refused        the incremental run's server answers MLSD with 500, as a server
//                         without it: names come by NLST, sizes by LIST or SIZE
#include "publish/modHelpQEN.h"
#include "settings/ConnectionSettings.h"
#include "site/GenerateWebSite.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/support/KbRows.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kUser = QStringLiteral("helpdesk");
const QString kPassword = QStringLiteral("bench-pw");

class QuietFeedback : public Feedback {
public:
    void ShowStatus(const QString &) override {}
    void ShowWarning(const QString &, const QString &) override {}
    void SetBusy(bool) override {}
    std::optional<QString> AskPassword(const QString &) override { return std::nullopt; }
};

QStringList WritePages(const QString &dir, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("qen%1.html").arg(i);
        QFile file(dir + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("<html><body>") + QByteArray::number(i).repeated(400 + i % 600) + "</body></html>\r\n");
        names << name;
    }
    return names;
}

double Timed(const std::function<bool()> &run)
{
    QElapsedTimer clock;
    clock.start();
    const bool ok = run();
    return ok ? clock.nsecsElapsed() / 1e9 : -1;
}

bool RunProcess(const QString &program, const QStringList &arguments, const QString &workDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForStarted(10000) && process.waitForFinished(3600000) && process.exitCode() == 0;
}

bool Lftp(const PyFtpServer &server, const QString &local, const QString &remote, int parallel, bool temporary)
{
    const QStringList script = {
        QStringLiteral("set cmd:fail-exit yes"), QStringLiteral("set ftp:passive-mode on"),
        QStringLiteral("set ftp:ssl-allow no"),
        QStringLiteral("set xfer:use-temp-file %1").arg(temporary ? "yes" : "no"),
        QStringLiteral("open -u %1,%2 127.0.0.1:%3").arg(kUser, kPassword).arg(server.Port()),
        QStringLiteral("mirror -R --no-perms --parallel=%1 %2 /%3").arg(parallel).arg(local, remote)};
    return RunProcess(QStringLiteral("lftp"), {QStringLiteral("-c"), script.join(QStringLiteral("; "))});
}

bool Curl(const PyFtpServer &server, const QString &local, const QStringList &names, const QString &remote)
{
    return RunProcess(QStringLiteral("curl"),
                      {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--ftp-pasv"),
                       QStringLiteral("--ftp-create-dirs"), QStringLiteral("-u"), kUser + QLatin1Char(':') + kPassword,
                       QStringLiteral("-T"), QLatin1Char('{') + names.join(QLatin1Char(',')) + QLatin1Char('}'),
                       QStringLiteral("ftp://127.0.0.1:%1/%2/").arg(server.Port()).arg(remote)},
                      local);
}

// The program publishing the pages in local, which it removes as it sends them.
bool Ours(const PyFtpServer &server, const QString &local, const QStringList &names, const QString &remote,
          int verbindingen)
{
    const bool verbinding = verbindingen > 0;
    TempProgramDir program(verbinding);
    ClassAlgemeenCore objAlgemeen(program.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    ConnectionSettings passive;
    passive.mode = ConnectionSettings::Mode::Passief;
    std::unique_ptr<dao::Database> db;
    if (verbinding) {
        db = program.Open();
        if (!StoreConnectionSettings(*db, passive))
            qFatal("the connection settings cannot be stored");
        db->Execute(QStringLiteral("UPDATE Verbinding SET verbindingen = ?"), {verbindingen});
        publisher.UseKnowledgeBase(*db);
    } else {
        publisher.FTP().SetConnectionSettings(passive);
    }
    QDir(server.Root()).mkpath(remote);
    RunValues runValues;
    runValues.strHtmlDir = local + QLatin1Char('/');
    runValues.strFtpDir = QLatin1Char('/') + remote + QLatin1Char('/');
    runValues.strFtpHost = server.HostSetting();
    runValues.strFtpUser = kUser;
    runValues.strFtpPassword = kPassword;
    runValues.astrUploadFiles = names;
    QuietFeedback feedback;
    return publisher.PublishSite(runValues, feedback);
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// What stands on the server before a timed run: nothing (a first publish), or an older,
// shorter copy of every page (a republish: every name present, every page changed).
void Prepare(const PyFtpServer &server, const QString &remote, const QStringList &names, bool republish)
{
    QDir(server.Root()).mkpath(remote);
    if (!republish)
        return;
    for (const QString &name : names) {
        QFile old(server.Root() + QLatin1Char('/') + remote + QLatin1Char('/') + name);
        old.open(QIODevice::WriteOnly);
        old.write("<html>old</html>\r\n");
    }
}

struct Client {
    const char *label;
    std::function<bool(const PyFtpServer &, const QString &, const QStringList &, const QString &)> run;
    bool republish = false;
};

QList<Client> Clients()
{
    const auto ours = [](int verbindingen) {
        return [verbindingen](const PyFtpServer &server, const QString &local, const QStringList &names,
                              const QString &remote) { return Ours(server, local, names, remote, verbindingen); };
    };
    const auto lftp = [](int parallel, bool temporary) {
        return [parallel, temporary](const PyFtpServer &server, const QString &local, const QStringList &,
                                     const QString &remote) { return Lftp(server, local, remote, parallel, temporary); };
    };
    return {
        {"helpqen, 1 connection, no Verbinding row", ours(0)},
        {"helpqen, 1 connection, row, first publish", ours(1)},
        {"helpqen, 1 connection, row, republish", ours(1), true},
        {"helpqen, 4 connections, row, first publish", ours(4)},
        {"helpqen, 4 connections, row, republish", ours(4), true},
        {"curl, 1 connection", [](const PyFtpServer &server, const QString &local, const QStringList &names,
                                  const QString &remote) { return Curl(server, local, names, remote); }},
        {"lftp --parallel=1, direct", lftp(1, false)},
        {"lftp --parallel=1, temporary names", lftp(1, true)},
        {"lftp --parallel=4, temporary names", lftp(4, true)},
        {"lftp --parallel=4, direct", lftp(4, false)},
    };
}

// Whether the server works on while its replies are on their way (--on-their-way).
bool g_onTheirWay = false;
// Whether the incremental run's server refuses MLSD (--mlsd-refused).
bool g_mlsdRefused = false;

const char *DelayModel()
{
    return g_onTheirWay ? "on their way" : "the server waiting";
}

// chosen: the indexes of Clients() to run, all when empty.
void FullUploads(int pages, int rounds, int delayMs, QList<int> chosen)
{
    PyFtpOptions options;
    options.replyDelayMs = delayMs;
    options.repliesOnTheirWay = g_onTheirWay;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    if (!server.Start(&error)) {
        std::printf("pyftpdlib: %s\n", qPrintable(error));
        return;
    }
    QTemporaryDir local;
    const QStringList names = WritePages(local.path(), pages);
    const QList<Client> clients = Clients();
    if (chosen.isEmpty())
        for (int c = 0; c < clients.size(); ++c)
            chosen << c;
    QHash<int, QList<double>> seconds;
    int run = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < chosen.size(); ++c) {
            const int client = chosen.at((c + round) % chosen.size());  // alternated
            const QString remote = QStringLiteral("r%1").arg(++run);
            Prepare(server, remote, names, clients.at(client).republish);
            // Each client reads a fresh copy made before its clock starts: the program
            // removes what it sent, and copying is no part of publishing.
            QTemporaryDir copy;
            for (const QString &name : names)
                QFile::copy(local.filePath(name), copy.filePath(name));
            seconds[client] << Timed([&] { return clients.at(client).run(server, copy.path(), names, remote); });
        }
    }
    std::printf("%d pages, replies %d ms late (%s), median of %d (best, median):\n", pages, delayMs, DelayModel(),
                rounds);
    for (const int c : std::as_const(chosen)) {
        QList<double> s = seconds.value(c);
        std::sort(s.begin(), s.end());
        std::printf("  %-46s %8.2f s %8.2f s\n", clients.at(c).label, s.isEmpty() ? -1 : s.first(), Median(s));
    }
    std::fflush(stdout);
}

void Incremental(int problems, int delayMs, int changed = 10)
{
    PyFtpOptions options;
    options.replyDelayMs = delayMs;
    options.repliesOnTheirWay = g_onTheirWay;
    options.refuseMlsd = g_mlsdRefused;
    PyFtpServer server(kUser, kPassword, options);
    QString error;
    if (!server.Start(&error)) {
        std::printf("pyftpdlib: %s\n", qPrintable(error));
        return;
    }
    QDir(server.Root()).mkpath(QStringLiteral("www"));
    TempProgramDir program;
    auto db = program.Open();
    const QString site = program.FilePath(QStringLiteral("site"));
    QDir().mkpath(site);
    db->BeginTrans();
    for (int a = 1; a <= 100; ++a)
        KbRows::AddApplication(*db, QStringLiteral("Applicatie %1").arg(a));
    for (int p = 1; p <= problems; ++p)
        KbRows::AddProblem(*db, 1 + p % 100, QStringLiteral("Probleem %1").arg(p), QStringLiteral("Uitwerking ").repeated(40),
                           QStringLiteral("Oplossing ").repeated(60), QDate(2024, 1, 1));
    KbRows::AddSettings(*db, {{"htmldirectory", site}, {"ftpdirectory", "/www"}, {"ftp", 1}, {"host", server.HostSetting()},
                              {"usernaam", kUser}, {"wachtwoord", kPassword}, {"Verwerking", QDate(2023, 1, 1)},
                              {"paginaheader", "<html>"}, {"paginafooter", "</html>"}, {"indexheader", "<html>"},
                              {"indexfooter", "</html>"}});
    db->CommitTrans();
    ConnectionSettings passive;
    passive.mode = ConnectionSettings::Mode::Passief;
    if (!StoreConnectionSettings(*db, passive))
        qFatal("the connection settings cannot be stored");
    const auto generate = [&] {
        ClassAlgemeenCore objAlgemeen(program.Path(), QStringLiteral("helpqen"));
        modHelpQEN publisher(objAlgemeen);
        RunValues runValues;
        RecordingFeedback feedback;
        return GenerateWebSite(*db, runValues, feedback, &publisher);
    };
    const double first = Timed(generate);
    for (int p = 1; p <= changed; ++p)
        db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'Nieuw', Datum = ? WHERE ProbleemID = ?"),
                    {QDate::currentDate(), p * 7});
    server.ClearTranscript();
    const double incremental = Timed(generate);
    const QStringList sent = server.Transcript().filter(QRegularExpression(QStringLiteral("^(STOR|RNTO) ")));
    const QStringList commands = server.Transcript();
    const auto count = [&](const char *word) {
        return static_cast<long long>(commands.filter(QRegularExpression(QStringLiteral("^%1( |$)").arg(QLatin1String(word)))).size());
    };
    std::printf("incremental run, %d of %d problems changed, replies %d ms late (%s%s): %lld files sent (%lld STOR/RNTO "
                "lines), %.2f s (first run %.2f s); MLSD %lld, NLST %lld, LIST %lld, SIZE %lld\n",
                changed, problems, delayMs, DelayModel(), g_mlsdRefused ? ", MLSD refused" : "",
                static_cast<long long>(sent.filter(QStringLiteral("RNTO ")).size()), static_cast<long long>(sent.size()),
                incremental, first, count("MLSD"), count("NLST"), count("LIST"), count("SIZE"));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool full = arguments.contains(QStringLiteral("--full"));
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
    };
    QList<int> chosen;
    const qsizetype at = arguments.indexOf(QStringLiteral("--clients"));
    if (at >= 0 && at + 1 < arguments.size())
        for (const QString &c : arguments.at(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            chosen << c.toInt();
    const int delayMs = option(QStringLiteral("--delay"), 20);
    g_onTheirWay = arguments.contains(QStringLiteral("--on-their-way"));
    g_mlsdRefused = arguments.contains(QStringLiteral("--mlsd-refused"));
    if (arguments.contains(QStringLiteral("--pages")) || arguments.contains(QStringLiteral("--problems"))) {
        if (option(QStringLiteral("--pages"), 0) > 0)
            FullUploads(option(QStringLiteral("--pages"), 200), option(QStringLiteral("--rounds"), 1), delayMs, chosen);
        if (option(QStringLiteral("--problems"), 0) > 0)
            Incremental(option(QStringLiteral("--problems"), 0), delayMs, option(QStringLiteral("--changed"), 10));
    } else if (full) {
        FullUploads(500, 3, delayMs, chosen);
        FullUploads(5000, 3, delayMs, chosen);
        Incremental(30000, delayMs);
    } else {
        FullUploads(200, 1, delayMs, chosen);
        Incremental(300, delayMs);
    }
    return 0;
}
