#pragma once
// Debian's chromium without a display: loads a page, lets its scripts run, and returns the
// document as it then stands. Also a python3 http.server on a free loopback port, for the
// pages served over HTTP.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The DOM of url after its scripts ran; empty when chromium failed.
QString DumpDom(const QString &url);

// What chromium showed of url: the DOM after its scripts ran, and the console's messages
// (one "CONSOLE" line each in the browser's log).
struct ChromiumPage {
    QString dom;
    QStringList console;
};
// extra: further switches, a window size say.
ChromiumPage LoadPage(const QString &url, const QStringList &extra = {});

// The problem numbers of the results a search page shows, in their order.
QList<int> ResultIds(const QString &dom);
// The texts of the results: "title - application".
QStringList ResultTexts(const QString &dom);

class LocalWebServer {
public:
    // Serves directory on 127.0.0.1; Port() is 0 when it did not start.
    explicit LocalWebServer(const QString &directory);
    ~LocalWebServer();
    int Port() const { return port_; }
    // The paths requested so far with the status the server answered ("404 /favicon.ico"),
    // read up to a request of this test's own that ends them.
    QStringList Requests();

private:
    QProcess process_;
    int port_ = 0;
    QByteArray log_;
};
