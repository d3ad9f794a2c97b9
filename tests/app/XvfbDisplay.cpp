/*
 * Gives the test process an X display, either the pinned one or an Xvfb of its own, and then sets
 * the environment that Qt reads when the application object is created.
 */
#include "tests/app/XvfbDisplay.h"

#include <QFileInfo>

XvfbDisplay::XvfbDisplay()
{
    const QString pinned = qEnvironmentVariable("HELPQEN_TEST_DISPLAY");
    QString display;
    if (!pinned.isEmpty() && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + pinned)) {
        display = pinned;
    } else {
        QStringList arguments{QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")};
        if (!pinned.isEmpty())
            arguments << QStringLiteral(":") + pinned;
        // The server writes the number of its display once it accepts clients.
        arguments << QStringLiteral("-displayfd") << QStringLiteral("1");
        xvfb_.start(QStringLiteral("Xvfb"), arguments);
        if (!xvfb_.waitForStarted()) {
            error_ = QStringLiteral("Xvfb start niet: ") + xvfb_.errorString();
            return;
        }
        // A wait can end without a whole line, so it repeats until one is there or the server has
        // exited.
        while (!xvfb_.canReadLine() && xvfb_.state() == QProcess::Running)
            xvfb_.waitForReadyRead(30000);
        display = QString::fromLatin1(xvfb_.readLine()).trimmed();
        if (display.isEmpty() || xvfb_.state() != QProcess::Running) {
            error_ = QStringLiteral("Xvfb start niet: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
            return;
        }
    }
    qputenv("DISPLAY", (QStringLiteral(":") + display).toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    ready_ = true;
}

XvfbDisplay::~XvfbDisplay()
{
    // A display that was already there has no process in xvfb_, so it is left running.
    if (xvfb_.state() == QProcess::Running) {
        xvfb_.terminate();
        xvfb_.waitForFinished(10000);
    }
}
