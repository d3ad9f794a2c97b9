// helpqen --generate: one run without windows, status on standard output, a failure on
// standard error, the exit status telling which.
#include "app/headless/HeadlessRun.h"
#include "settings/ConnectionSettings.h"
#include "settings/PasswordVault.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/site/HeadlessOutcome.h"
#include "tests/site/SiteFixture.h"
#include "util/ClassAlgemeenCore.h"

#include <QProcess>
#include <QtTest>
#include <cstdio>

namespace {

using Outcome = HeadlessOutcome;

// Without a factory the run has nothing to publish with, which the "ftp" failure below depends on.
Outcome RunIn(const QString &programDir, const QStringList &arguments, const PublisherFactory &factory = {})
{
    return RunHeadlessOutcome(programDir, arguments, factory);
}

// Publishes nothing: it counts the call, shows one status line and gives the answer it was made
// with, so a test can choose success or failure without a server.
class AnsweringPublisher : public SitePublisher {
public:
    AnsweringPublisher(bool answer, int &calls) : answer_(answer), calls_(calls) {}
    bool PublishSite(RunValues &, Feedback &feedback) override
    {
        // Counted before anything can return, so a call that ends early is counted too.
        ++calls_;
        // Nobody can be asked for a password here.
        if (feedback.AskPassword(QStringLiteral("Wachtwoord")).has_value())
            return false;
        // Reached only when no password was given. If one had been, this line would be missing
        // from the output and the test would notice.
        feedback.ShowStatus(answer_ ? QStringLiteral("Ready") : QStringLiteral("Login failure"));
        return answer_;
    }

private:
    bool answer_;
    // A reference to the test's own counter, because the run owns the publisher and the count is
    // read after the run has ended.
    int &calls_;
};

// What a run reports for one application with one problem. A test that compares with this must set
// up exactly that.
const QStringList kStatusLines = {QStringLiteral("Probleem Pagina's aangemaakt: 1"),
                                  QStringLiteral("Gewijzigde Applicatie Problemen: 1"), QStringLiteral("Applicaties: 1")};

}  // namespace

// Most tests call the run inside this process and look at its output and exit status. One starts a
// real program, because only that shows what happens without a display.
class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void generatesAndReportsOnStandardOutput();
    void failureIsOneLineOnStandardError_data();
    void failureIsOneLineOnStandardError();
    void publishesThroughTheFactory_data();
    void publishesThroughTheFactory();
    void helpSaysWhatItDoes();
    void programRunsWithoutDisplay();
    void testConnection_data();
    void testConnection();
};

void TestHeadless::generatesAndReportsOnStandardOutput()
{
    SiteFixture f;
    f.AddSettings();
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    const Outcome o = RunIn(f.dir.Path(), {QStringLiteral("--generate")});
    // The error lines are compared first, so that a failing run shows its message in the test
    // report and not just a wrong status.
    QCOMPARE(o.err, QStringList());
    QCOMPARE(o.out, kStatusLines);
    QCOMPARE(o.status, 0);
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("qen1.html"))));
}

void TestHeadless::failureIsOneLineOnStandardError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mentions");
    QTest::addColumn<int>("status");
    // The exit status tells two kinds of failure apart: 1 for a run that could not do its work, 2
    // for a command line that was not understood.
    QTest::newRow("no settings row") << "no row" << "Instellingen" << 1;
    QTest::newRow("ftp yes, nothing to publish with") << "ftp" << "'ftp'" << 1;
    QTest::newRow("no knowledge base") << "no kb" << "dezizor.mdb" << 1;
    QTest::newRow("unknown option") << "option" << "--frobnicate" << 2;
}

void TestHeadless::failureIsOneLineOnStandardError()
{
    QFETCH(QString, kind);
    QFETCH(QString, mentions);
    QFETCH(int, status);
    // The fixture starts without a settings row, so "no row" needs no step of its own. The unknown
    // option must be refused before the settings matter, as that row has none either.
    SiteFixture f;
    if (kind == QLatin1String("ftp"))
        f.AddSettings({{QStringLiteral("ftp"), true}, {QStringLiteral("host"), QStringLiteral("h")}, {QStringLiteral("usernaam"), QStringLiteral("u")}});
    if (kind == QLatin1String("no kb"))
        QVERIFY(QFile::remove(f.dir.KnowledgeBasePath()));
    QStringList arguments{QStringLiteral("--generate")};
    if (kind == QLatin1String("option"))
        arguments << QStringLiteral("--frobnicate");
    const Outcome o = RunIn(f.dir.Path(), arguments);
    QCOMPARE(o.status, status);
    // A misuse is followed by the usage text.
    if (status != 2)
        QCOMPARE(o.err.size(), 1);
    else
        QVERIFY(o.err.join(QLatin1Char('\n')).contains(QStringLiteral("Gebruik: helpqen")));
    // For a misuse the message still comes first, before the usage text, so the first line is the
    // one to check in all cases.
    QVERIFY2(o.err.first().startsWith(QStringLiteral("helpqen: ")) && o.err.first().contains(mentions),
             qPrintable(o.err.first()));
    QCOMPARE(o.out, QStringList());
}

void TestHeadless::publishesThroughTheFactory_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("published") << true;
    QTest::newRow("login failed") << false;
}

void TestHeadless::publishesThroughTheFactory()
{
    QFETCH(bool, answer);
    SiteFixture f;
    f.AddSettings({{QStringLiteral("ftp"), true}, {QStringLiteral("host"), QStringLiteral("h")}, {QStringLiteral("usernaam"), QStringLiteral("u")}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    // These are filled from inside the run through references. They are copies that can still be
    // read when the run and its objects are gone.
    int calls = 0;
    QString logDir;
    QString programFile;
    const Outcome o = RunIn(f.dir.Path(), {QStringLiteral("--generate")},
                            [&](ClassAlgemeenCore &objAlgemeen) -> std::unique_ptr<SitePublisher> {
                                logDir = objAlgemeen.ProgramDir();
                                programFile = objAlgemeen.ProgramFileName();
                                return std::make_unique<AnsweringPublisher>(answer, calls);
                            });
    QCOMPARE(programFile, QStringLiteral("helpqen"));
    // Once, also when the login failed: the run does not try again by itself.
    QCOMPARE(calls, 1);
    QCOMPARE(logDir, f.dir.Path());
    // The publisher's line comes after the status lines, which shows that the pages were made
    // before publishing began.
    QCOMPARE(o.out, kStatusLines + QStringList{answer ? QStringLiteral("Ready") : QStringLiteral("Login failure")});
    QCOMPARE(o.status, answer ? 0 : 1);
    QCOMPARE(o.err.size(), answer ? 0 : 1);
    // Verwerking moves to yesterday only when publishing succeeded. After a failure it keeps the
    // date the fixture gave it, 1 January 2000, so the run does not count as done.
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), answer ? QDate::currentDate().addDays(-1) : QDate(2000, 1, 1));
}

void TestHeadless::helpSaysWhatItDoes()
{
    // The directory does not exist, which shows that the help needs neither a knowledge base nor
    // settings.
    const Outcome o = RunIn(QStringLiteral("/nonexistent"), {QStringLiteral("--help")});
    QCOMPARE(o.status, 0);
    QVERIFY(o.out.first().startsWith(QStringLiteral("Gebruik: helpqen")));
    for (const char *option : {"--generate", "--search", "--test-connection", "--check", "--copy-database", "--database"})
        QVERIFY2(o.out.join(QLatin1Char('\n')).contains(QLatin1String(option)), option);
    QCOMPARE(o.err, QStringList());
}

// The real entry: a program file beside its knowledge base, no display, no platform plugin.
void TestHeadless::programRunsWithoutDisplay()
{
    SiteFixture f;
    f.AddSettings();
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    const QString program = f.dir.FilePath(QStringLiteral("helpqen"));
    // The program is copied into the fixture's directory so that it finds the knowledge base
    // beside itself. QFile::copy takes the permissions along, so the copy can be started.
    QVERIFY(QFile::copy(QStringLiteral(HEADLESS_PROBE), program));

    // Starts from the system's environment, so that the program still finds its libraries, and
    // then takes away only what could lead to a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // would fail if anything asked for it
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--generate")});
    QVERIFY(process.waitForFinished(30000));
    // Standard error must be wholly empty, so a warning printed by Qt would fail the test as well.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), QString());
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), kStatusLines);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("index.html"))));

    // A second run on the same day fails for want of a directory: exit status 1, one line.
    QVERIFY(QDir(f.HtmlDir()).removeRecursively());
    process.start(program, {QStringLiteral("--generate")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    const QStringList err = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(err.size(), 1);
    // The message must name the page that could not be written, so that the user can see where to
    // look.
    QVERIFY2(err.first().contains(f.PagePath(QStringLiteral("qen1.html"))), qPrintable(err.first()));
}

void TestHeadless::testConnection_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // in the findings on standard output
    QTest::addColumn<QString>("err");  // in standard error
    const QStringList test{QStringLiteral("--test-connection")};
    // What the test of the connection finds out, good or bad, goes to standard output. What keeps
    // it from starting goes to standard error. A refused password is therefore a finding, with
    // status 1, while a missing host is an error with the same status.
    QTest::newRow("stored settings work") << "ok" << test << 0 << "De instellingen werken zoals ze zijn" << "";
    QTest::newRow("stored password wrong") << "wrong password" << test << 1 << "wordt geweigerd" << "";
    QTest::newRow("no settings row") << "no row" << test << 1 << "" << "Instellingen";
    QTest::newRow("no host") << "no host" << test << 1 << "" << "host";
    QTest::newRow("stored mode unreadable") << "bad modus" << test << 1 << "" << "modus";
    QTest::newRow("key file of the password gone") << "no key" << test << 1 << "" << "wachtwoord.key ontbreekt";
    // The command takes no arguments and does not go together with another command. Both are
    // misuse, hence status 2.
    QTest::newRow("a stray argument") << "ok" << (test + QStringList{QStringLiteral("nu")}) << 2 << "" << "'nu'";
    QTest::newRow("with another command") << "ok" << (test + QStringList{QStringLiteral("--generate")}) << 2 << ""
                                          << "--test-connection";
}

void TestHeadless::testConnection()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QString password = QStringLiteral("Zeer-geheim-99");
    PyFtpServer server(QStringLiteral("qen"), password);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    // The directory the settings point to has to exist on the server, or the row with working
    // settings would fail too.
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));
    QTemporaryDir keys;
    // Set before Protect is called, so that the key file is made in the temporary directory and
    // not among the user's own. The "no key" case can then delete it.
    PasswordVault::SetKeyDirectoryForTesting(keys.path());

    SiteFixture f;
    if (kind != QLatin1String("no row")) {
        // Stored protected, as the settings window stores it.
        const QString stored = PasswordVault::Protect(kind == QLatin1String("wrong password") ? QStringLiteral("fout")
                                                                                            : password);
        f.AddSettings({{QStringLiteral("ftp"), true},
                       {QStringLiteral("host"), kind == QLatin1String("no host") ? QString() : server.HostSetting()},
                       {QStringLiteral("usernaam"), QStringLiteral("qen")},
                       {QStringLiteral("wachtwoord"), stored},
                       {QStringLiteral("ftpdirectory"), QStringLiteral("\\www")}});
    }
    if (kind == QLatin1String("bad modus")) {
        // Stored first so that there is a row to change: an UPDATE on a table without rows would
        // do nothing, and the unreadable mode would never be met.
        QVERIFY(StoreConnectionSettings(*f.db, ConnectionSettings()).ok());
        f.db->Execute(QStringLiteral("UPDATE Verbinding SET modus = 'snel'"));
    }
    // Deleted only after Protect has used it: the stored password is then still there, but can no
    // longer be read.
    if (kind == QLatin1String("no key"))
        QVERIFY(QFile::remove(PasswordVault::KeyFilePath()));
    const Outcome o = RunIn(f.dir.Path(), arguments);
    const QString said = o.out.join(QLatin1Char('\n'));
    const QString failed = o.err.join(QLatin1Char('\n'));
    QVERIFY2(o.status == status, qPrintable(QStringLiteral("%1\n%2").arg(said, failed)));
    QVERIFY2(said.contains(out), qPrintable(said));
    QVERIFY2(failed.contains(err), qPrintable(failed));
    // A row that expects no error text asks for more than the check above: standard error must
    // then hold nothing at all.
    if (err.isEmpty())
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The password must not appear in any outcome, neither in the findings nor in an error
    // message.
    QVERIFY(!said.contains(password) && !failed.contains(password));
    // Testing the connection must leave nothing behind on the server, whatever the outcome.
    QVERIFY(QDir(server.Root() + QStringLiteral("/www")).isEmpty());
    // Ends the use of the temporary key directory, which is deleted when this function returns.
    PasswordVault::SetKeyDirectoryForTesting(QString());
}

// Without a GUI application, so the tests themselves need no display either.
QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
