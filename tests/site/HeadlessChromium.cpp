/*
 * Runs a real chromium and a real Python web server as child processes, so that tests can look at
 * pages as a browser shows them. DumpDom and LoadPage both go through RunChromium, which returns
 * the DOM from standard output and the log from standard error. ResultIds and ResultTexts then
 * pick the search results out of that DOM text. LocalWebServer keeps its server running for the
 * object's lifetime and learns from the server's log what was requested.
 */
#include "tests/site/HeadlessChromium.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QElapsedTimer>
#include <unistd.h>

namespace {

// Runs chromium without a display, a network of its own or a profile; standard output and
// the log, or nothing when it did not finish.
std::pair<QByteArray, QByteArray> RunChromium(const QStringList &switches)
{
    // Each run gets an empty profile, so no cache or storage carries over from an earlier page.
    // Declared before the process, the directory is removed only after the process object is gone.
    QTemporaryDir profile;
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"), QStringLiteral("--disable-extensions"),
                          QStringLiteral("--user-data-dir=") + profile.path()};
    // Chromium refuses to start as root while its sandbox is on, as happens in containers.
    if (geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess chromium;
    chromium.start(QStringLiteral("chromium"), arguments + switches);
    // This is also false when chromium could not be started, so a missing program and a run of
    // over 60 seconds both give two empty arrays.
    if (!chromium.waitForFinished(60000)) {
        chromium.kill();
        chromium.waitForFinished();
        return {};
    }
    return {chromium.readAllStandardOutput(), chromium.readAllStandardError()};
}

}  // namespace

QString DumpDom(const QString &url)
{
    // The time budget runs on chromium's virtual clock: timers in the page are moved forward by up
    // to 10 seconds before the DOM is dumped, without waiting that long.
    return QString::fromUtf8(
        RunChromium({QStringLiteral("--virtual-time-budget=10000"), QStringLiteral("--dump-dom"), url}).first);
}

ChromiumPage LoadPage(const QString &url, const QStringList &extra)
{
    const auto [out, log] = RunChromium(extra + QStringList{QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                                                            QStringLiteral("--virtual-time-budget=10000"),
                                                            QStringLiteral("--dump-dom"), url});
    ChromiumPage page{QString::fromUtf8(out), {}};
    for (const QByteArray &line : log.split('\n'))
        if (line.contains(":CONSOLE"))
            page.console << QString::fromUtf8(line);
    return page;
}

QList<int> ResultIds(const QString &dom)
{
    // The pattern needs exactly this markup and attribute order; href="qen17.html" gives 17. If
    // the page's markup changes, the list comes back empty and no error is raised.
    static const QRegularExpression link(QStringLiteral("<li class=\"qen-resultaat\"><a class=\"qen-titel\" href=\"qen(\\d+)\\.html\""));
    QList<int> ids;
    for (auto it = link.globalMatch(dom); it.hasNext();)
        ids << it.next().captured(1).toInt();
    return ids;
}

QStringList ResultTexts(const QString &dom)
{
    // The texts are taken as the dump writes them, with entities left in place: an ampersand reads
    // as &amp;. A title with an element inside it does not match, because [^<]* stops at the first
    // tag.
    static const QRegularExpression item(QStringLiteral(
        "<li class=\"qen-resultaat\"><a class=\"qen-titel\" href=\"[^\"]*\">([^<]*)</a> - <span class=\"qen-applicatie\">([^<]*)</span></li>"));
    QStringList texts;
    for (auto it = item.globalMatch(dom); it.hasNext();) {
        const auto m = it.next();
        texts << m.captured(1) + QStringLiteral(" - ") + m.captured(2);
    }
    return texts;
}

LocalWebServer::LocalWebServer(const QString &directory)
{
    // Listening on port 0 makes the system choose a free port. The probe must close before Python
    // can bind the same number.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return;
    const int port = probe.serverPort();
    probe.close();
    // http.server writes its request log to standard error; merged, it arrives through the readAll
    // calls in Requests.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port), QStringLiteral("--bind"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), directory});
    if (!process_.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    // A started process is not yet listening, so connections are tried for up to 10 seconds. port_
    // is set only after one succeeds, and otherwise stays 0.
    while (timer.elapsed() < 10000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200)) {
            port_ = port;
            return;
        }
        QThread::msleep(50);
    }
}

QStringList LocalWebServer::Requests()
{
    // The log's size makes the marker differ between calls: the first asks for /.qen-einde-0, and
    // a later one with 180 bytes logged for /.qen-einde-180. An old marker in the log therefore
    // does not end the wait early.
    const QByteArray end = "/.qen-einde-" + QByteArray::number(log_.size());
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port_));
        if (socket.waitForConnected(5000)) {
            socket.write("GET " + end + " HTTP/1.0\r\n\r\n");
            socket.waitForBytesWritten(5000);
            while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
                socket.readAll();
        }
    }
    // Reading goes on until the marker's own line shows up, or until the server has been silent
    // for 5 seconds.
    while (!log_.contains(end) && process_.waitForReadyRead(5000))
        log_ += process_.readAll();
    log_ += process_.readAll();
    // http.server logs: 127.0.0.1 - - [date] "GET /path HTTP/1.1" 404 -
    static const QRegularExpression request(QStringLiteral("\"[A-Z]+ (\\S+) HTTP/[0-9.]+\" (\\d{3})"));
    QStringList requests;
    for (auto it = request.globalMatch(QString::fromUtf8(log_)); it.hasNext();) {
        const auto match = it.next();
        // The markers are left out of the answer. log_ is never cleared, so each call lists the
        // requests from the server's start.
        if (!match.captured(1).startsWith(QLatin1String("/.qen-einde-")))
            requests << match.captured(2) + QLatin1Char(' ') + match.captured(1);
    }
    return requests;
}

LocalWebServer::~LocalWebServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}
