// helpqen --generate killed (SIGKILL) while four sessions publish over a slow link, once
// publishing a new site and once replacing its pages: the next run completes the site,
// every page on the server is whole and current, no temporary name stays and no link is
// dead.
#include "settings/ConnectionSettings.h"
#include "tests/publish/PublishFixture.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/support/KbRows.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class TstPublishKilled : public QObject {
    Q_OBJECT
private slots:
    void killedParallelRunIsCompletedByTheNext();
};

void TstPublishKilled::killedParallelRunIsCompletedByTheNext()
{
    PyFtpOptions options;
    options.replyDelayMs = 20;  // slow enough to be killed in the middle
    PyFtpServer server(QStringLiteral("qen"), QStringLiteral("geheim"), options);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));

    TempProgramDir program;
    const QString helpqen = program.FilePath(QStringLiteral("helpqen"));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), helpqen));
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    const int problems = 60;
    {
        auto db = program.Open();
        for (int a = 1; a <= 3; ++a)
            KbRows::AddApplication(*db, QStringLiteral("Applicatie %1").arg(a));
        for (int p = 1; p <= problems; ++p)
            KbRows::AddProblem(*db, 1 + p % 3, QStringLiteral("Probleem %1").arg(p), QStringLiteral("Uitwerking"),
                               QStringLiteral("Oplossing %1 ").arg(p).repeated(200), QDate(2024, 1, 1));
        KbRows::AddSettings(*db, {{"htmldirectory", site}, {"ftpdirectory", "/www"}, {"ftp", 1},
                                  {"host", server.HostSetting()}, {"usernaam", "qen"}, {"wachtwoord", "geheim"},
                                  {"Verwerking", QDate(2000, 1, 1)}, {"paginaheader", "<html>"},
                                  {"paginafooter", "</html>"}, {"indexheader", "<html>"}, {"indexfooter", "</html>"}});
        ConnectionSettings passive;
        passive.mode = ConnectionSettings::Mode::Passief;
        QVERIFY(StoreConnectionSettings(*db, passive).ok());
    }
    const QString remote = server.Root() + QStringLiteral("/www/");
    // The first round publishes a new site: the pages the server lacks go up under their
    // own names. The second replaces every problem page: each goes up under a temporary
    // name and is renamed, so the kill leaves temporary names for the next run to clear.
    for (const bool replacing : {false, true}) {
        if (replacing) {
            auto db = program.Open();
            db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = Oplossing || 'herzien', Datum = ?"),
                        {QDate::currentDate()});
        }
        const QStringList before = server.Transcript();
        const auto stored = [&] {
            return server.Transcript()
                .mid(before.size())
                .filter(QRegularExpression(replacing ? QStringLiteral("^RNTO ") : QStringLiteral("^STOR ")))
                .size();
        };
        QProcess killed;
        killed.setWorkingDirectory(program.Path());
        killed.start(helpqen, {QStringLiteral("--generate")});
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(stored() >= 8, 60000);
        killed.kill();
        QVERIFY(killed.waitForFinished(60000));
        QVERIFY(stored() < problems);  // killed in the middle

        QProcess next;
        next.setWorkingDirectory(program.Path());
        next.start(helpqen, {QStringLiteral("--generate")});
        QVERIFY(next.waitForFinished(300000));
        QCOMPARE(next.exitCode(), 0);

        const QStringList onServer = QDir(remote).entryList(QDir::Files);
        QCOMPARE(onServer.size(), problems + 3 + 1);
        QCOMPARE(QDir(remote).entryList({QStringLiteral("*.helpqen-tmp")}, QDir::Files), QStringList());
        for (const QString &name : onServer) {
            const QByteArray page = ReadFileBytes(remote + name);
            QVERIFY2(page.trimmed().endsWith("</html>"), qPrintable(name));
            if (replacing && name.startsWith(QLatin1String("qen")))
                QVERIFY2(page.contains("herzien"), qPrintable(name));
        }
        QCOMPARE(DeadLinks(remote), QStringList());
        QCOMPARE(QDir(site).entryList(QDir::Files), QStringList());
    }
}

QTEST_GUILESS_MAIN(TstPublishKilled)
#include "tst_publish_killed.moc"
