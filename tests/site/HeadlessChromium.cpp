#include "tests/site/HeadlessChromium.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QElapsedTimer>
#include <unistd.h>

QString DumpDom(const QString &url)
{
    QTemporaryDir profile;
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"), QStringLiteral("--disable-extensions"),
                          QStringLiteral("--user-data-dir=") + profile.path(),
                          QStringLiteral("--virtual-time-budget=10000"), QStringLiteral("--dump-dom"), url};
    if (geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess chromium;
    chromium.start(QStringLiteral("chromium"), arguments);
    if (!chromium.waitForFinished(60000)) {
        chromium.kill();
        chromium.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(chromium.readAllStandardOutput());
}

QList<int> ResultIds(const QString &dom)
{
    static const QRegularExpression link(QStringLiteral("<li class=\"qen-resultaat\"><a class=\"qen-titel\" href=\"qen(\\d+)\\.html\""));
    QList<int> ids;
    for (auto it = link.globalMatch(dom); it.hasNext();)
        ids << it.next().captured(1).toInt();
    return ids;
}

QStringList ResultTexts(const QString &dom)
{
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
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return;
    const int port = probe.serverPort();
    probe.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port), QStringLiteral("--bind"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), directory});
    if (!process_.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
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
