// The real helpqen program, as a schedule runs it: --generate beside its knowledge base,
// publishing to a real FTP server.
#include "platform/dao/Database.h"
#include "settings/PasswordVault.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// Runs a copy of the real program with --generate in a temporary directory and checks what it
// leaves behind. The FTP server has the same account in both rows, and only the password stored in
// the knowledge base differs, so one run publishes and the other is refused at login. Each run
// goes from filling the knowledge base, through the process, to its output, the pages on both
// sides and the stored date.
class TestHelpqenGenerate : public QObject {
    Q_OBJECT
private slots:
    void publishesTheSite_data();
    void publishesTheSite();
};

void TestHelpqenGenerate::publishesTheSite_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("published");
    QTest::newRow("right password") << "geheim" << true;
    QTest::newRow("wrong password") << "fout" << false;
}

void TestHelpqenGenerate::publishesTheSite()
{
    QFETCH(QString, password);
    QFETCH(bool, published);
    PyFtpServer server(QStringLiteral("qen"), QStringLiteral("geheim"));
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    // The settings row below names \www as the remote directory, and the pages are looked for
    // there, so it exists before the program logs in.
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));

    TempProgramDir program;
    const QString helpqen = program.FilePath(QStringLiteral("helpqen"));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), helpqen));
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    {
        // The block ends the lifetime of db before the program starts on the same knowledge base.
        auto db = program.Open();
        db->Execute(QStringLiteral("INSERT INTO Applicatie VALUES (1, 'Outlook', '2026-01-01')"));
        // The problem is dated today, well past the cut-off of 2000-01-01 stored below. Its texts
        // carry an apostrophe (doubled for SQL), a line break and an accented letter.
        db->Execute(QStringLiteral("INSERT INTO Probleem VALUES (1, 1, 'Agenda''s weg', 'Regel 1\r\nRegel 2', "
                                   "'Herstart é', ?)"), {QDate::currentDate().toString(Qt::ISODate)});
        // The password as an older version stored it: in the clear, still accepted.
        db->Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, '\\www', 1, ?, ?, 'qen', '2000-01-01', "
                                   "'<html>', '</html>', '<html>', '</html>')"),
                    {site, server.HostSetting(), password});
    }

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // no display is needed at all
    run.setProcessEnvironment(env);
    run.start(helpqen, {QStringLiteral("--generate")});
    QVERIFY(run.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    const QStringList pages{QStringLiteral("qen1.html"), QStringLiteral("appl1.html"), QStringLiteral("index.html")};
    // Opened anew after the process has ended, so the date read here is the one the run left.
    auto db = program.Open();
    auto settings = db->OpenRecordset(QStringLiteral("Instellingen"));
    const QDate cutOff = settings->Fields(QStringLiteral("Verwerking")).Value().toDate();
    if (published) {
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(out.endsWith(QStringLiteral("Ready\n")), qPrintable(out));
        QVERIFY(err.isEmpty());
        // After publishing, each page is on the server and no longer in the local site directory.
        for (const QString &page : pages) {
            QVERIFY2(QFile::exists(server.Root() + QStringLiteral("/www/") + page), qPrintable(page));
            QVERIFY(!QFile::exists(site + QLatin1Char('/') + page));
        }
        // The cut-off moves to yesterday, not today: a run on 10 March stores 9 March.
        QCOMPARE(cutOff, QDate::currentDate().addDays(-1));
    } else {
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(out.contains(QStringLiteral("Login failure")), qPrintable(out));
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        // The one line says why: the server's refusal.
        QVERIFY2(err.contains(QStringLiteral("Login failure: 530")), qPrintable(err));
        // The pages were generated before the login failed, and they stay in the local directory.
        for (const QString &page : pages)
            QVERIFY(QFile::exists(site + QLatin1Char('/') + page));
        // A failed run leaves the cut-off where it was.
        QCOMPARE(cutOff, QDate(2000, 1, 1));
    }
    // This holds for the refused password too, since the row's own value is looked for.
    QVERIFY(!out.contains(password) && !err.contains(password));
}

QTEST_GUILESS_MAIN(TestHelpqenGenerate)
#include "tst_helpqen_generate.moc"
