// The overview window as a window manager sees it: Xvfb with openbox, the window system
// tools xprop and xdotool. It must be known as owned by the main window (WM_TRANSIENT_FOR),
// be minimised with it, and fill its window at the first open exactly as after a resize.
// A window manager under load takes seconds to answer: the waits are long, not the test.
// Skipped, saying why, where those programs are not installed.
#include "tests/support/TempProgramDir.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

QString Run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

class TestOverviewDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownedMinimisedAndFilledAtFirstOpen();

private:
    QProcess xvfb_;
    QProcess openbox_;
    QString display_;
};

void TestOverviewDesktop::initTestCase()
{
    for (const char *tool : {"Xvfb", "openbox", "xprop", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/install-deps.sh installs it)").arg(tool)));
    // Xvfb picks a free display itself and writes its number on the descriptor given.
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    QVERIFY(xvfb_.waitForStarted(10000));
    while (!xvfb_.canReadLine())
        if (!xvfb_.waitForReadyRead(60000))
            QSKIP(qPrintable(QStringLiteral("Xvfb did not start here: %1")
                                 .arg(QString::fromLocal8Bit(xvfb_.readAllStandardError()).trimmed())));
    display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readLine().trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    openbox_.setProcessEnvironment(env);
    openbox_.setProcessChannelMode(QProcess::MergedChannels);
    const auto managed = [this] {
        return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, display_)
            .contains(QStringLiteral("window id"));
    };
    // openbox now and then gives up at once on a server that has only just started (seen
    // about once in ten starts); it is started again then, rather than waited for in vain.
    QString gaveUp;
    for (int attempt = 0; attempt < 5 && !managed(); ++attempt) {
        if (openbox_.state() == QProcess::NotRunning) {
            openbox_.start(QStringLiteral("openbox"), {});
            QVERIFY(openbox_.waitForStarted(10000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(openbox_.state() == QProcess::NotRunning || managed(), 60000);
        if (openbox_.state() == QProcess::NotRunning)
            gaveUp += QString::fromLocal8Bit(openbox_.readAll());
    }
    QVERIFY2(managed(), qPrintable(QStringLiteral("openbox did not manage the display: ") + gaveUp));
}

void TestOverviewDesktop::cleanupTestCase()
{
    for (QProcess *process : {&openbox_, &xvfb_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

void TestOverviewDesktop::ownedMinimisedAndFilledAtFirstOpen()
{
    TempProgramDir program;
    {
        auto db = program.Open();
        db->Execute(QStringLiteral("INSERT INTO Applicatie VALUES (1, 'Word', '2024-01-01')"));
        db->Execute(QStringLiteral("INSERT INTO Probleem VALUES (1, 1, 'Marges', 'u', 'o', '2024-01-01')"));
    }
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(OVERVIEW_PROBE), {program.Path()});
    QVERIFY(probe.waitForStarted(10000));
    QMap<QString, QString> reported;
    while (!reported.contains(QStringLiteral("lijst"))) {
        if (!probe.canReadLine())
            QVERIFY2(probe.waitForReadyRead(60000), "the probe reported nothing");
        while (probe.canReadLine()) {
            const QString line = QString::fromLocal8Bit(probe.readLine().trimmed());
            reported.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
        }
    }

    // The first open lays the list out as every later pass does.
    QCOMPARE(reported.value(QStringLiteral("first")), reported.value(QStringLiteral("after")));

    const QString main = QString::number(reported.value(QStringLiteral("main")).toULongLong(), 16);
    const QString lijst = reported.value(QStringLiteral("lijst"));
    const QString transient = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), lijst, QStringLiteral("WM_TRANSIENT_FOR")},
                                  display_);
    QVERIFY2(transient.contains(QStringLiteral("0x") + main), qPrintable(transient));

    Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), reported.value(QStringLiteral("main"))}, display_);
    QTRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("xprop"), {QStringLiteral("-id"), lijst, QStringLiteral("WM_STATE")}, display_)
                                 .contains(QStringLiteral("Iconic")),
                             30000);
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), reported.value(QStringLiteral("main"))}, display_);
    QTRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("xprop"), {QStringLiteral("-id"), lijst, QStringLiteral("WM_STATE")}, display_)
                                 .contains(QStringLiteral("Normal")),
                             30000);

    probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestOverviewDesktop)
#include "tst_overview_desktop.moc"
