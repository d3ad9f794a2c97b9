// Pages on disk are always whole: the old page or the new one, whatever stops the run (a
// kill, a full disk, a file-size limit), and a failed write says why in Dutch.
#include "site/PageFile.h"
#include "site/SiteError.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The last bytes of a finished page. A page cut off at whatever point lacks them, so looking at
// the end is enough to tell whole from broken.
const QByteArray kPageEnd = QByteArrayLiteral("</td></tr></table></center></body></html>\r\n");

// A knowledge base of many problems whose pages a run must all write again.
void FillKnowledgeBase(const TempProgramDir &program, const QString &site, int problems, int textLength)
{
    auto db = program.Open();
    // One transaction holds all the inserts, so thousands of rows cost one commit instead of one
    // each.
    db->BeginTrans();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int a = 1; a <= 20; ++a)
        db->Execute(QStringLiteral("INSERT INTO Applicatie VALUES (?, ?, ?)"),
                    {a, QStringLiteral("Applicatie %1").arg(a), today});
    const QString text = QString(textLength, QLatin1Char('x'));
    // 1 + p % 20 spreads the problems over all twenty applications: problem 1 goes to application
    // 2, 19 to 20 and 20 to 1. With 3000 problems each application gets 150. The same long text
    // fills two fields, so a problem carries twice textLength.
    for (int p = 1; p <= problems; ++p)
        db->Execute(QStringLiteral("INSERT INTO Probleem VALUES (?, ?, ?, ?, ?, ?)"),
                    {p, 1 + p % 20, QStringLiteral("Probleem %1").arg(p), text, text, today});
    db->Execute(QStringLiteral("INSERT INTO Instellingen VALUES (?, '\\www', 0, 'localhost', '', 'qen', '2000-01-01', "
                               "'<html><body><table>', '</table>', '<html><body>', '</body>')"),
                {site});
    db->CommitTrans();
}

// The next run writes every page again, each different from the one on disk (a page
// that only the credit time would change is left as it is).
void ResetCutOff(const TempProgramDir &program, int round)
{
    // The round number goes into both headers as an HTML comment, which changes the bytes of every
    // page and also lets a test see which run wrote a page.
    auto db = program.Open();
    db->Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = '2000-01-01', paginaheader = ?, indexheader = ?"),
                {QStringLiteral("<html><body><table><!-- run %1 -->").arg(round),
                 QStringLiteral("<html><body><!-- run %1 -->").arg(round)});
}

// Every page in dir that is not whole, with what is wrong with it; hidden leftovers of a
// killed run are not pages.
QStringList BrokenPages(const QString &dir)
{
    QStringList broken;
    // Without QDir::Hidden the listing leaves out names that start with a dot, which is how the
    // temporary files are kept out.
    for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        const QByteArray bytes = ReadFileBytes(info.filePath());
        if (bytes.isEmpty())
            broken << info.fileName() + QStringLiteral(" is leeg");
        else if (!bytes.endsWith(kPageEnd))
            broken << info.fileName() + QStringLiteral(" houdt op na %1 bytes").arg(bytes.size());
    }
    return broken;
}

// Puts the program next to the knowledge base it must work on and returns its path. A copy that is
// already there is kept, as QFile::copy does not overwrite.
QString CopyProgram(const TempProgramDir &program)
{
    const QString helpqen = program.FilePath(QStringLiteral("helpqen"));
    if (!QFile::exists(helpqen))
        QFile::copy(QStringLiteral(HELPQEN_PROGRAM), helpqen);
    return helpqen;
}

QProcessEnvironment HeadlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

}  // namespace

class TestPageWrites : public QObject {
    Q_OBJECT
private slots:
    void replacesWholeAndKeepsPermissions();
    void failedWriteKeepsTheOldPageAndSaysWhy_data();
    void failedWriteKeepsTheOldPageAndSaysWhy();
    void killedRunsLeaveEveryPageWhole();
    void fullDiskLeavesEveryPageWhole();
};

void TestPageWrites::replacesWholeAndKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qen1.html"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("oude pagina die langer is dan de nieuwe\r\n");
    }
    // 0640 differs from the 0600 and 0644 that new files commonly get, so a page replaced by a new
    // file keeps this mode only if it is carried over on purpose.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    PageFile page;
    page.Create(path);
    page.Writer().WriteItem(QStringLiteral("nieuw é"));
    page.Close();
    // é becomes the single byte E9, not the two bytes of UTF-8, and WriteItem ends the item with
    // CR LF. The old text was longer, so anything left of it would show after the new line.
    QCOMPARE(ReadFileBytes(path), QByteArray("nieuw \xe9\r\n"));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, 0640u);
    // Hidden files are listed too, so a temporary file left beside the page would be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("qen1.html")});
}

void TestPageWrites::failedWriteKeepsTheOldPageAndSaysWhy_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<QString>("reason");
    // A sizeLimit of 0 means no limit is set. The other two cases fail by their path: "geen" is
    // never made, and "bezet" is made as a directory by the test.
    QTest::newRow("file size limit") << "qen1.html" << 8192 << "het bestand wordt groter dan het systeem toestaat";
    QTest::newRow("missing directory") << "geen/qen1.html" << 0 << "de map of het bestand bestaat niet";
    QTest::newRow("a directory in the way") << "bezet" << 0 << "er staat een map met die naam";
}

void TestPageWrites::failedWriteKeepsTheOldPageAndSaysWhy()
{
    QFETCH(QString, fileName);
    QFETCH(int, sizeLimit);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bezet")));
    const QString path = dir.filePath(fileName);
    const QByteArray old = QByteArrayLiteral("oud\r\n");
    // Only the size-limit case has a place for an old page; the other paths have no directory to
    // hold one or are a directory themselves.
    if (QFileInfo(path).dir().exists() && !QFileInfo(path).isDir()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    PageFile page;
    page.Create(path);
    // With CR LF this is 100002 bytes, far over the limit of 8192. Create and WriteItem stand
    // outside the try block, so the failure is expected from Close and from nowhere earlier.
    page.Writer().WriteItem(QString(100000, QLatin1Char('y')));

    rlimit saved {};
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves
    // the write to fail with an error, and that error is what the test wants to see.
    if (sizeLimit > 0) {
        // Lowered for this write only; the soft limit can be raised again afterwards.
        std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit lowered = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, since an ordinary user
        // could not raise that again.
        lowered.rlim_cur = static_cast<rlim_t>(sizeLimit);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &lowered) == 0);
    }
    QString message;
    try {
        page.Close();
    } catch (const SiteError &error) {
        message = error.Message();
    }
    // The limit is restored before the first check, because a failing QVERIFY leaves the function
    // at once and the low limit would then hold for the tests that follow.
    if (sizeLimit > 0)
        ::setrlimit(RLIMIT_FSIZE, &saved);

    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("Unknown error")));
    if (QFileInfo(path).isFile())
        QCOMPARE(ReadFileBytes(path), old);
    // No half-written temporary file stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), QFileInfo(path).isFile() ? 1 : 0);
}

void TestPageWrites::killedRunsLeaveEveryPageWhole()
{
    TempProgramDir program;
    const QString helpqen = CopyProgram(program);
    const QString site = program.FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    FillKnowledgeBase(program, site, 3000, 2000);

    // One whole run first, so every page has an old version to be replaced.
    QProcess first;
    first.setProcessEnvironment(HeadlessEnvironment());
    QElapsedTimer clock;
    clock.start();
    first.start(helpqen, {QStringLiteral("--generate")});
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    // The time of a whole run sets the range for the kills below, so they fall throughout a run on
    // slow and fast machines alike. The floor of 50 ms keeps that range from shrinking to almost
    // nothing.
    const int runMs = std::max<int>(50, static_cast<int>(clock.elapsed()));
    QVERIFY(BrokenPages(site).isEmpty());

    // The fixed seed gives the same series of draws each time the test runs.
    QRandomGenerator random(20261222);
    for (int kill = 0; kill < 15; ++kill) {
        // The headers must change before each run; otherwise the pages would differ only in their
        // credit time, be left alone, and give the kill nothing to interrupt.
        ResetCutOff(program, kill);
        QProcess run;
        run.setProcessEnvironment(HeadlessEnvironment());
        run.start(helpqen, {QStringLiteral("--generate")});
        QVERIFY(run.waitForStarted());
        QTest::qWait(static_cast<int>(random.bounded(runMs)));
        // A run may already be over when its moment comes; that one simply ran whole.
        if (run.state() != QProcess::NotRunning) {
            // On Unix this is SIGKILL, which a program cannot catch, so it gets no chance to
            // finish or tidy up a page.
            run.kill();
            QVERIFY(run.waitForFinished(60000));
        }
        const QStringList broken = BrokenPages(site);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
    }
    // One page for each problem and each application plus the index, 3021 in all. A kill may leave
    // an old page in place but never a gap where a page was.
    QCOMPARE(QDir(site).entryList({QStringLiteral("*.html")}, QDir::Files).size(), 3000 + 20 + 1);

    // The next whole run clears what the killed ones left half-written.
    ResetCutOff(program, 100);
    QProcess last;
    last.setProcessEnvironment(HeadlessEnvironment());
    last.start(helpqen, {QStringLiteral("--generate")});
    QVERIFY(last.waitForFinished(60000));
    QCOMPARE(last.exitCode(), 0);
    QCOMPARE(QDir(site).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(BrokenPages(site).isEmpty());
    // The mark of round 100 shows that the last run really replaced this page, and that it is not
    // an old one that merely looks whole.
    QVERIFY(ReadFileBytes(site + QStringLiteral("/qen1.html")).contains("<!-- run 100 -->"));
}

void TestPageWrites::fullDiskLeavesEveryPageWhole()
{
    TempProgramDir program;
    const QString helpqen = CopyProgram(program);
    const QString site = program.FilePath(QStringLiteral("site"));
    const QString old = program.FilePath(QStringLiteral("old"));
    const QString seen = program.FilePath(QStringLiteral("seen"));
    QVERIFY(QDir().mkpath(site) && QDir().mkpath(old) && QDir().mkpath(seen));
    // The text alone is 200 * 2 * 3000 = 1.2 million characters against a file system of 256 KB,
    // so the run must hit the end of the space.
    FillKnowledgeBase(program, site, 200, 3000);
    for (const QString &name : {QStringLiteral("qen1.html"), QStringLiteral("qen150.html")}) {
        QFile page(old + QLatin1Char('/') + name);
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The old pages end in kPageEnd so that BrokenPages counts them as whole if they survive.
        page.write("oude pagina" + kPageEnd);
    }

    // A small file system of its own over the html directory, in a mount namespace of
    // this test; what the run left is copied out before the namespace goes.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 90\n"
        "cp \"$2\"/* \"$1\"/\n"
        "\"$3\" --generate 2> \"$4\"/stderr; echo $? > \"$4\"/rc\n"
        "cp \"$1\"/* \"$4\"/\n");
    // With sh -c the first word after the script becomes $0, so "sh" fills that place and $1 to $4
    // are the site, the old pages, the program and the directory for the results.
    const QStringList scriptArgs{QStringLiteral("-c"), script, QStringLiteral("sh"), site, old, helpqen, seen};
    QProcess run;
    run.setProcessEnvironment(HeadlessEnvironment());
    int status = -1;
    // With -r the user is mapped to root in a new user namespace, which an ordinary user may be
    // allowed to make. Plain -m needs rights the test already has. The first form that works ends
    // the loop.
    for (const QStringList &unshare : {QStringList{QStringLiteral("-rm")}, QStringList{QStringLiteral("-m")}}) {
        run.start(QStringLiteral("unshare"), unshare + QStringList{QStringLiteral("sh")} + scriptArgs);
        if (!run.waitForFinished(60000))
            QFAIL("the run on the small file system did not end");
        status = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
        if (status == 0)
            break;
    }
    if (status != 0)
        QSKIP("no mount namespace can be made here (unshare -rm and unshare -m both refused), so no small "
              "file system to fill; the file-size-limit case covers the message");

    // The program's own exit code comes from this file. The script's status is that of its last
    // copy, or 90 when the mount failed, and says nothing about the program.
    QCOMPARE(ReadFileBytes(seen + QStringLiteral("/rc")).trimmed(), QByteArray("1"));
    const QString err = QString::fromLocal8Bit(ReadFileBytes(seen + QStringLiteral("/stderr")));
    QVERIFY2(err.contains(QStringLiteral("er is geen ruimte meer op de schijf")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("Unknown error")), qPrintable(err));
    const QStringList broken = BrokenPages(seen);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
    // The page that could not be replaced still holds its old text: a full disk costs the new
    // version, not the old one.
    QVERIFY(ReadFileBytes(seen + QStringLiteral("/qen150.html")).startsWith("oude pagina"));
}

QTEST_GUILESS_MAIN(TestPageWrites)
#include "tst_pagewrites.moc"
