// Closing the main window while "&HTML" publishes to a slow real FTP server: the run stops
// within seconds instead of going on unseen, deletes only pages the server confirmed,
// leaves Verwerking as it was and says in the log that it was stopped.
#include "app/frmHelpQEN.h"
#include "publish/modHelpQEN.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/support/TempProgramDir.h"
#include "util/EventWait.h"
#include "util/MsgBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

const QByteArray kPageEnd = QByteArrayLiteral("</body></html>\r\n");
const int kProblems = 12;
const int kTextLength = 20000;
const int kBytesPerSecond = 10000;  // the limit holds per data connection: two seconds a page

}  // namespace

class TestCloseDuringRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closingStopsTheRun_data();
    void closingStopsTheRun();
};

void TestCloseDuringRun::init()
{
    MsgBox::SetAnswering(true);
}

void TestCloseDuringRun::cleanup()
{
    MsgBox::SetAnswering(false);
    EventWait::ClearStopForTesting();
}

void TestCloseDuringRun::closingStopsTheRun_data()
{
    QTest::addColumn<int>("pagesBeforeClose");
    QTest::newRow("during the first transfer") << 0;
    QTest::newRow("after some pages arrived") << 2;
}

void TestCloseDuringRun::closingStopsTheRun()
{
    QFETCH(int, pagesBeforeClose);
    PyFtpServer server(QStringLiteral("qen"), QStringLiteral("geheim"));
    server.SetReadLimit(kBytesPerSecond);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));
    const QString remote = server.Root() + QStringLiteral("/www");

    TempProgramDir program;
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    {
        auto db = program.Open();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        db->Execute(QStringLiteral("INSERT INTO Applicatie VALUES (1, 'Outlook', ?)"), {today});
        for (int p = 1; p <= kProblems; ++p)
            db->Execute(QStringLiteral("INSERT INTO Probleem VALUES (?, 1, ?, ?, 'o', ?)"),
                        {p, QStringLiteral("Probleem %1").arg(p), QString(kTextLength, QLatin1Char('x')), today});
        db->Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, '\\www', 1, ?, 'geheim', 'qen', '2000-01-01', "
                                   "'<html><body>', '', '<html><body>', '')"),
                    {site, server.HostSetting()});
    }

    frmHelpQEN window(program.Path());
    QVERIFY(window.Load());
    window.SetPublisher(std::make_unique<modHelpQEN>(window.ObjAlgemeen()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Closed from inside the run's waits, as the user's click on the close box arrives.
    QElapsedTimer sinceClose;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const int arrived = static_cast<int>(QDir(remote).entryList(QDir::Files).size());
        if (arrived > pagesBeforeClose && !sinceClose.isValid()) {
            sinceClose.start();
            window.close();
        }
    });
    watcher.start(20);
    auto *html = window.findChild<QPushButton *>(QStringLiteral("Command1_3"));
    QVERIFY(html);
    html->click();  // returns when the run is over
    watcher.stop();
    if (!sinceClose.isValid())
        qWarning("%s", ReadFileBytes(window.ObjAlgemeen().LogFilePath()).constData());
    QVERIFY2(sinceClose.isValid(), "the window was never closed during the run");
    qInfo("the run ended %lld ms after the window closed", static_cast<long long>(sinceClose.elapsed()));

    // It stopped: far from every page reached the server, and no box waits for an answer.
    const RunValues &run = window.RunValuesOfLastRun();
    QStringList pages;
    for (qsizetype i = 0; i < run.astrUploadFiles.size(); ++i)
        pages << run.astrUploadFiles.at(i);
    QCOMPARE(pages.size(), kProblems + 2);
    const QStringList onServer = QDir(remote).entryList(QDir::Files);
    QVERIFY2(onServer.size() < pages.size() - 2, qPrintable(onServer.join(QLatin1Char(' '))));
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    QVERIFY(!EventWait::WaitFor([] { return false; }, 60000));  // every wait now ends at once

    // Every page is either still here, or whole on the server.
    for (const QString &page : pages) {
        if (QFile::exists(site + QLatin1Char('/') + page))
            continue;
        QVERIFY2(onServer.contains(page), qPrintable(page + QStringLiteral(" is nowhere")));
        QVERIFY2(ReadFileBytes(remote + QLatin1Char('/') + page).endsWith(kPageEnd), qPrintable(page));
    }
    auto db = program.Open();
    auto settings = db->OpenRecordset(QStringLiteral("Instellingen"));
    QCOMPARE(settings->Fields(QStringLiteral("Verwerking")).Value().toDate(), QDate(2000, 1, 1));

    const QString log = QString::fromUtf8(ReadFileBytes(window.ObjAlgemeen().LogFilePath()));
    QVERIFY2(log.contains(QStringLiteral("de run wordt gestopt")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Publiceren gestopt")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("De run is gestopt.")), qPrintable(log));
}

QTEST_MAIN(TestCloseDuringRun)
#include "tst_closeduringrun.moc"
