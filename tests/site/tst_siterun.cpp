// A generation run as a whole: how it fails, what it hands to publishing, and when it
// moves the cut-off date.
#include "platform/dao/DaoError.h"
#include "settings/PasswordVault.h"
#include "site/GenerateWebSite.h"
#include "tests/site/SiteFixture.h"

#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {

// The cut-off in the fixture's settings when a test does not set its own. Finding it back after a
// run means that Verwerking was not moved.
const QDate kCutOff(2000, 1, 1);

// Publishes nothing: records what it was handed and answers as told.
class RecordingPublisher : public SitePublisher {
public:
    // The count and the copy come before the callback, so "seen" holds the values as they were
    // handed over, whatever the callback does to them. The status text comes last, behind those
    // the run has shown.
    bool PublishSite(RunValues &runValues, Feedback &feedback) override
    {
        ++calls;
        seen = runValues;
        if (during)
            during();
        feedback.ShowStatus(answer ? QStringLiteral("Ready") : QStringLiteral("Login failure"));
        return answer;
    }
    // Returned as the outcome of publishing; set to false to play a failed publication.
    bool answer = true;
    int calls = 0;
    RunValues seen;
    // Called in the middle of publishing, while the run is still going. An empty function tests as
    // false and is skipped.
    std::function<void()> during;
};

}  // namespace

// The tests follow a run through its steps: reading the settings, writing and stamping, publishing
// when ftp is on, and storing the new cut-off last. They check how far each failure lets it get
// and what is left behind. RecordingPublisher stands in for the real publication, so no server is
// needed.
class TestSiteRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failedRunReportsOnceAndKeepsVerwerking_data();
    void failedRunReportsOnceAndKeepsVerwerking();
    void stopKeepsFinishedPagesAndStamps();
    void publisherGetsTheRunValues_data();
    void publisherGetsTheRunValues();
    void publishingDecidesTheCutOff_data();
    void publishingDecidesTheCutOff();
    void ftpNoKeepsTheFtpValues();
    void lateFailureSaysWhatWasDone_data();
    void lateFailureSaysWhatWasDone();
    void secondRunCannotStartWhileOneIsGoing();

private:
    // A member, so that the directory lasts as long as the test object and is removed with it;
    // passwords protected in one test function are read back in another.
    QTemporaryDir keyDir_;
};

// Qt Test calls this before the first test and its data function. The order matters, since
// publisherGetsTheRunValues_data already protects a password and must use the key directory set
// here.
void TestSiteRun::initTestCase()
{
    PasswordVault::SetKeyDirectoryForTesting(keyDir_.path());
}

// The first column selects the failure, and for several rows it is also the name of the setting to
// clear. The second is text the warning must contain, so that the user learns which setting, page
// or record stopped the run.
void TestSiteRun::failedRunReportsOnceAndKeepsVerwerking_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("no settings row") << "no row" << "Instellingen";
    QTest::newRow("no Verwerking") << "Verwerking" << "'Verwerking'";
    QTest::newRow("no htmldirectory") << "htmldirectory" << "'htmldirectory'";
    QTest::newRow("empty htmldirectory") << "empty htmldirectory" << "'htmldirectory'";
    QTest::newRow("no ftpdirectory") << "ftpdirectory" << "'ftpdirectory'";
    QTest::newRow("ftp yes without host") << "host" << "'host'";
    QTest::newRow("ftp yes without usernaam") << "usernaam" << "'usernaam'";
    QTest::newRow("ftp yes without publisher") << "no publisher" << "'ftp'";
    QTest::newRow("directory cannot be written") << "unwritable" << "blocker/sub/qen1.html";
    QTest::newRow("problem without application") << "orphan" << "ApplicatieID 77";
    QTest::newRow("application without ApplicatieDatum") << "undated application" << "ApplicatieDatum";
    QTest::newRow("problem without Datum") << "undated problem" << "geen Datum";
}

// Each row breaks one thing in a run that would otherwise succeed. The outcome must be the same in
// each case: a false result, a single warning, nothing published and an unchanged cut-off.
void TestSiteRun::failedRunReportsOnceAndKeepsVerwerking()
{
    QFETCH(QString, failure);
    QFETCH(QString, mentions);
    SiteFixture f;
    QVariantMap settings;
    RecordingPublisher publisher;
    SitePublisher *handed = &publisher;
    // For these rows the failure is itself the name of the setting, which is stored without a
    // value.
    if (failure == QLatin1String("Verwerking") || failure == QLatin1String("htmldirectory")
        || failure == QLatin1String("ftpdirectory"))
        settings.insert(failure, QVariant());
    // A single space, not an empty string: a directory of only blanks must count as not filled in.
    if (failure == QLatin1String("empty htmldirectory"))
        settings.insert(QStringLiteral("htmldirectory"), QStringLiteral(" "));
    // The ftp values are first filled in completely; for host and usernaam the last insert then
    // replaces that one value by an empty one, so the warning can only be about that setting.
    if (failure == QLatin1String("host") || failure == QLatin1String("usernaam") || failure == QLatin1String("no publisher")) {
        settings.insert(QStringLiteral("ftp"), true);
        settings.insert(QStringLiteral("host"), QStringLiteral("ftp.example.org"));
        settings.insert(QStringLiteral("usernaam"), QStringLiteral("web"));
        settings.insert(failure, QVariant());
    }
    if (failure == QLatin1String("no publisher"))
        handed = nullptr;
    QFile blocker(f.dir.FilePath(QStringLiteral("blocker")));
    if (failure == QLatin1String("unwritable")) {
        // A path under a regular file cannot be written, not even by root.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        settings.insert(QStringLiteral("htmldirectory"), blocker.fileName() + QStringLiteral("/sub"));
    }
    if (failure != QLatin1String("no row"))
        f.AddSettings(settings);

    const int app = f.AddApplication(QStringLiteral("Excel"));
    if (failure == QLatin1String("undated application"))
        f.AddApplication(QStringLiteral("Word"), QVariant());  // no problem of its own, so no stamp either
    // Dated today and so newer than the cut-off, which gives the run a page to write and lets it
    // reach failures that come up during writing.
    f.AddProblem(app, QStringLiteral("Formule"), QStringLiteral("u"), QStringLiteral("o"),
                 failure == QLatin1String("undated problem") ? QVariant() : QVariant(QDate::currentDate()));
    if (failure == QLatin1String("orphan"))
        f.AddProblem(77, QStringLiteral("Zwerver"), QString(), QString());

    QVERIFY(!f.Run(handed));
    QCOMPARE(f.feedback.warnings.size(), 1);
    QVERIFY2(f.feedback.warnings.first().contains(mentions), qPrintable(f.feedback.warnings.first()));
    // Busy must go off again after a failure as well, or the user interface would stay in its
    // waiting state.
    QCOMPARE(f.feedback.busyChanges, QList<bool>({true, false}));
    QCOMPARE(publisher.calls, 0);
    // For the two rows left out there is no stored cut-off to compare: one has no settings row and
    // the other an empty Verwerking.
    if (failure != QLatin1String("no row") && failure != QLatin1String("Verwerking"))
        QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kCutOff);
    QVERIFY(!f.db->InTransaction());
}

// A run is not one large transaction. What was finished before the failure stays, while the
// unchanged cut-off makes the next run write these pages again.
void TestSiteRun::stopKeepsFinishedPagesAndStamps()
{
    SiteFixture f;
    f.AddSettings();
    const int app = f.AddApplication(QStringLiteral("Excel"));
    const int first = f.AddProblem(app, QStringLiteral("Formule"), QStringLiteral("u"), QStringLiteral("o"));
    // Problem pages are written by application id, so number 99 comes after the application just
    // added and its page is reached second.
    const int orphan = f.AddProblem(99, QStringLiteral("Zwerver"), QString(), QString());
    QVERIFY(!f.Run());
    // The page before the stop stays and so does its stamp; the page that stopped is not written.
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("qen%1.html").arg(first))));
    QVERIFY(!QFile::exists(f.PagePath(QStringLiteral("qen%1.html").arg(orphan))));
    // The name of the failed page is in the list although its file does not exist, so after a
    // failed run the list must not be read as the files on disk.
    QCOMPARE(f.runValues.astrUploadFiles.toList(), QStringList({QStringLiteral("qen%1.html").arg(first), QStringLiteral("qen%1.html").arg(orphan)}));
    QVERIFY(f.feedback.warnings.value(0).contains(f.PagePath(QStringLiteral("qen%1.html").arg(orphan))));
    QCOMPARE(f.ApplicationDate(app).toDate(), QDate::currentDate());
    // Another connection sees the stamp: it was committed.
    auto other = f.dir.Open();
    auto rs = other->OpenRecordset(QStringLiteral("SELECT ApplicatieDatum FROM Applicatie WHERE ApplicatieID = ?"), {app});
    QCOMPARE(rs->Fields(0).Value().toDate(), QDate::currentDate());
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kCutOff);
}

// The FTP directory gets a backslash at the end unless it has one: "/pub/qen" becomes "/pub/qen\",
// "pub\" stays as it is, and an empty one becomes a single backslash. A password stored as plain
// text is handed over unchanged, a protected one is turned back into its text, and a missing one
// gives an empty string.
void TestSiteRun::publisherGetsTheRunValues_data()
{
    QTest::addColumn<QString>("ftpdirectory");
    QTest::addColumn<QString>("strFtpDir");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("strFtpPassword");
    QTest::newRow("plain password") << "/pub/qen" << "/pub/qen\\" << "geheim" << "geheim";
    QTest::newRow("protected password") << "pub\\" << "pub\\" << PasswordVault::Protect(QStringLiteral("g\u00e9heim")) << "g\u00e9heim";
    QTest::newRow("no password") << "" << "\\" << QString() << "";
}

// Checks the values at the moment of publishing through the copy the publisher made, not those
// left in the fixture afterwards.
void TestSiteRun::publisherGetsTheRunValues()
{
    QFETCH(QString, ftpdirectory);
    QFETCH(QString, strFtpDir);
    QFETCH(QString, stored);
    QFETCH(QString, strFtpPassword);
    SiteFixture f;
    // A null string from the data row stands for a field without a value, so it is stored as an
    // empty QVariant and not as an empty text.
    f.AddSettings({{QStringLiteral("ftp"), true}, {QStringLiteral("host"), QStringLiteral("127.0.0.1:2121")},
                   {QStringLiteral("usernaam"), QStringLiteral("web")}, {QStringLiteral("ftpdirectory"), ftpdirectory},
                   {QStringLiteral("wachtwoord"), stored.isNull() ? QVariant() : QVariant(stored)}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    RecordingPublisher publisher;
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.calls, 1);
    QCOMPARE(publisher.seen.strFtpDir, strFtpDir);
    QCOMPARE(publisher.seen.strFtpHost, QStringLiteral("127.0.0.1:2121"));
    QCOMPARE(publisher.seen.strFtpUser, QStringLiteral("web"));
    QCOMPARE(publisher.seen.strFtpPassword, strFtpPassword);
    // The local directory ends in a forward slash, unlike the FTP directory above, which ends in a
    // backslash.
    QCOMPARE(publisher.seen.strHtmlDir, f.HtmlDir() + QLatin1Char('/'));
    QCOMPARE(publisher.seen.astrUploadFiles.toList(),
             QStringList({QStringLiteral("qen1.html"), QStringLiteral("appl1.html"), QStringLiteral("index.html")}));
    // The status texts of the run come first, then those of publishing.
    QCOMPARE(f.feedback.statuses.last(), QStringLiteral("Ready"));
    // Three texts from the run and one from the publisher.
    QCOMPARE(f.feedback.statuses.size(), 4);
}

void TestSiteRun::publishingDecidesTheCutOff_data()
{
    QTest::addColumn<bool>("published");
    QTest::newRow("published") << true;
    QTest::newRow("publishing failed") << false;
}

// The answer of the publisher is the result of the run, and it decides whether the cut-off moves
// to yesterday or stays.
void TestSiteRun::publishingDecidesTheCutOff()
{
    QFETCH(bool, published);
    SiteFixture f;
    f.AddSettings({{QStringLiteral("ftp"), true}, {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                   {QStringLiteral("usernaam"), QStringLiteral("web")}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    RecordingPublisher publisher;
    publisher.answer = published;
    QCOMPARE(f.Run(&publisher), published);
    QCOMPARE(publisher.calls, 1);
    // A failed publication keeps the cut-off, so the next run writes and publishes the same pages again.
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), published ? QDate::currentDate().addDays(-1) : kCutOff);
    // A failed publication gives no warning from the run itself. Telling the user is up to the
    // publisher, which does so here through its status text.
    QCOMPARE(f.feedback.warnings, QStringList());
    QCOMPARE(f.feedback.busyChanges, QList<bool>({true, false}));
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("index.html"))));
}

// Both warnings say that the pages exist; only the first may say that they were published.
void TestSiteRun::lateFailureSaysWhatWasDone_data()
{
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<QString>("says");
    QTest::newRow("published, then Verwerking refused")
        << true << "De pagina's zijn gemaakt en gepubliceerd, maar Verwerking kan niet worden opgeslagen.";
    QTest::newRow("written, then Verwerking refused")
        << false << "De pagina's zijn gemaakt, maar Verwerking kan niet worden opgeslagen.";
}

// Storing the cut-off comes after publishing, so a failure there cannot be undone by keeping quiet
// about the rest: the warning must say what has already happened, followed by the cause the engine
// gave.
void TestSiteRun::lateFailureSaysWhatWasDone()
{
    QFETCH(bool, ftp);
    QFETCH(QString, says);
    SiteFixture f;
    f.AddSettings({{QStringLiteral("ftp"), ftp}, {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                   {QStringLiteral("usernaam"), QStringLiteral("web")}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    // The engine refuses the last step, as a locked or read-only file would.
    if (TestEngine() == dao::Engine::Postgres) {
        for (const char *statement : {"CREATE FUNCTION weiger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                      "RAISE EXCEPTION 'Verwerking geweigerd'; END $$",
                                      "CREATE TRIGGER weigerVerwerking BEFORE UPDATE ON \"Instellingen\" "
                                      "FOR EACH ROW EXECUTE FUNCTION weiger()"}) {
            QSqlQuery query(f.db->Connection());
            QVERIFY2(query.exec(QString::fromLatin1(statement)), qPrintable(query.lastError().text()));
        }
    } else {
        f.db->Execute(QStringLiteral("CREATE TRIGGER weigerVerwerking BEFORE UPDATE ON Instellingen "
                                     "BEGIN SELECT RAISE(ABORT, 'Verwerking geweigerd'); END"));
    }
    RecordingPublisher publisher;
    QVERIFY(!f.Run(&publisher));
    QCOMPARE(publisher.calls, ftp ? 1 : 0);
    QCOMPARE(f.feedback.warnings.size(), 1);
    const QString warning = f.feedback.warnings.first();
    QVERIFY2(warning.contains(says), qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("Verwerking geweigerd")), qPrintable(warning));
    // A warning that nothing was published would be untrue when ftp is on, because the publisher
    // has been called by then.
    QVERIFY2(!warning.contains(QStringLiteral("niets gepubliceerd")), qPrintable(warning));
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kCutOff);
}

// With ftp off, host, user and password of the run values stay as they were, even though the
// settings hold other ones. The FTP directory is read all the same.
void TestSiteRun::ftpNoKeepsTheFtpValues()
{
    SiteFixture f;
    f.AddSettings({{QStringLiteral("host"), QStringLiteral("nieuw")}, {QStringLiteral("usernaam"), QStringLiteral("nieuw")},
                   {QStringLiteral("wachtwoord"), QStringLiteral("nieuw")}});
    // Put in place before the run, as values left from earlier, and different from those in the
    // settings so that overwriting would show.
    f.runValues.strFtpHost = QStringLiteral("oud");
    f.runValues.strFtpUser = QStringLiteral("oud");
    f.runValues.strFtpPassword = QStringLiteral("oud");
    RecordingPublisher publisher;
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.calls, 0);
    QCOMPARE(f.runValues.strFtpHost, QStringLiteral("oud"));
    QCOMPARE(f.runValues.strFtpUser, QStringLiteral("oud"));
    QCOMPARE(f.runValues.strFtpPassword, QStringLiteral("oud"));
    QCOMPARE(f.runValues.strFtpDir, QStringLiteral("/pub/qen\\"));
}

// The run values are shared by both attempts, and their blnGenerating flag is what turns the
// second one away.
void TestSiteRun::secondRunCannotStartWhileOneIsGoing()
{
    SiteFixture f;
    f.AddSettings({{QStringLiteral("ftp"), true}, {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                   {QStringLiteral("usernaam"), QStringLiteral("web")}});
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    RecordingPublisher publisher;
    // Starts as true, so that the false expected below can only come from the refused call.
    bool nested = true;
    QStringList listDuring;
    // Publishing handles events: a second "&HTML" click arrives while the first run is going.
    publisher.during = [&] {
        // A failing QVERIFY leaves only the lambda; "nested" then stays true and the check after
        // the run fails as well.
        QVERIFY(f.runValues.blnGenerating);
        // A separate feedback keeps apart what the refused attempt reports. It must show no status
        // and must not touch the busy state, which belongs to the run that is going.
        RecordingFeedback other;
        nested = GenerateWebSite(*f.db, f.runValues, other, &publisher);
        QCOMPARE(other.statuses, QStringList());
        QCOMPARE(other.busyChanges, QList<bool>());
        // Read after the refused attempt: the list must still hold the problem page, the
        // application page and the index, since publishing is working through it.
        listDuring = f.runValues.astrUploadFiles.toList();
    };
    QVERIFY(f.Run(&publisher));
    QVERIFY(!nested);
    QCOMPARE(publisher.calls, 1);
    QCOMPARE(listDuring.size(), 3);
    QVERIFY(!f.runValues.blnGenerating);
    // Once it is over, the next run goes.
    publisher.during = nullptr;
    // Succeeds only if the first run has lowered the flag at its end.
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.calls, 2);
}

QTEST_GUILESS_MAIN(TestSiteRun)
#include "tst_siterun.moc"
