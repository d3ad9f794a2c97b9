// Where the knowledge base, the log and helpqen.conf live, decided for real folders: a copy
// beside its knowledge base or in a folder it may write keeps everything beside itself; an
// installed program uses the user's XDG folders; and the empty knowledge base made there.
#include "tests/support/ReadOnlyMount.h"
#include "util/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folders above path first. The result of mkpath is not looked at, since opening the
// file fails when its folder is missing; false also means that not all bytes were taken.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be read looks like an empty one, so the tests compare with texts that are not
// empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A prefix with the program folder bin/ and a home folder beside it.
struct Layout {
    // Owns the whole tree and removes it when the Layout goes out of scope; the paths below are
    // valid only until then.
    QTemporaryDir root;
    QString Bin() const { return root.filePath(QStringLiteral("prefix/bin")); }
    QString Prefix() const { return root.filePath(QStringLiteral("prefix")); }
    QString Home() const { return root.filePath(QStringLiteral("home")); }
    QString PackageTemplate() const { return root.filePath(QStringLiteral("prefix/share/helpqen/dezizor.mdb")); }
    // {bin}, {prefix}, {home}, {root} in text replaced by the folders.
    QString Expand(QString text) const
    {
        // text is the function's own copy, so replacing in place leaves the caller's string alone.
        // For example "{prefix}/share" becomes the root path followed by "/prefix/share".
        return text.replace(QStringLiteral("{bin}"), Bin())
            .replace(QStringLiteral("{prefix}"), Prefix())
            .replace(QStringLiteral("{home}"), Home())
            .replace(QStringLiteral("{root}"), root.path());
    }
};

}  // namespace

// The decision is tested in a separate probe process, which takes its environment and write access
// from the row. Making the knowledge base is tested in this process, with the locations passed in.
class TestFileLocations : public QObject {
    Q_OBJECT
private slots:
    void decided_data();
    void decided();
    void knowledgeBaseMade();
    void knowledgeBaseNotMade_data();
    void knowledgeBaseNotMade();
};

// Each row combines three facts about the program folder with environment settings, and expects
// one of three outcomes: beside, home or xdg.
void TestFileLocations::decided_data()
{
    QTest::addColumn<bool>("knowledgeBaseBeside");
    QTest::addColumn<bool>("packageTemplate");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("environment");  // NAME=value, {tokens} expanded
    QTest::addColumn<QString>("expected");         // the probe's lines, {tokens} expanded

    // No templates here: a copy that keeps everything beside itself lists none.
    const QString beside = QStringLiteral("beside=1\nkb={bin}\nlog={bin}\nconfig={bin}/helpqen.conf\ntemplates=\n");
    // The order within a list counts in the comparison: the user's own helpqen.conf before the one
    // in /etc, and the template under the prefix before the one in /usr/share.
    const QString home = QStringLiteral(
        "beside=0\nkb={home}/.local/share/helpqen\nlog={home}/.local/state/helpqen\n"
        "config={home}/.config/helpqen/helpqen.conf|/etc/helpqen.conf\n"
        "templates={prefix}/share/helpqen/dezizor.mdb|/usr/share/helpqen/dezizor.mdb\n");
    // Only the user's folders move. The file in /etc and the templates stay as in home.
    const QString xdg = QStringLiteral(
        "beside=0\nkb={root}/data/helpqen\nlog={root}/state/helpqen\n"
        "config={root}/config/helpqen/helpqen.conf|/etc/helpqen.conf\n"
        "templates={prefix}/share/helpqen/dezizor.mdb|/usr/share/helpqen/dezizor.mdb\n");
    const QStringList none;
    const QStringList absolute = {QStringLiteral("XDG_DATA_HOME={root}/data"), QStringLiteral("XDG_STATE_HOME={root}/state"),
                                  QStringLiteral("XDG_CONFIG_HOME={root}/config")};
    // Three forms that do not count: a plain relative path, one that starts with "./", and a
    // variable that is set but empty.
    const QStringList relative = {QStringLiteral("XDG_DATA_HOME=data"), QStringLiteral("XDG_STATE_HOME=./state"),
                                  QStringLiteral("XDG_CONFIG_HOME=")};

    QTest::newRow("copy beside its knowledge base") << true << false << false << none << beside;
    // A knowledge base that is present decides the matter, even where nothing can be written.
    QTest::newRow("knowledge base in a read-only folder: still that one") << true << false << true << none << beside;
    QTest::newRow("writable folder without a knowledge base") << false << false << false << none << beside;
    QTest::newRow("read-only folder without a knowledge base") << false << false << true << none << home;
    // The folder is writable here, yet the template under the prefix is enough to choose the home
    // folders.
    QTest::newRow("installed: the package's template under the prefix") << false << true << false << none << home;
    QTest::newRow("installed and read-only") << false << true << true << none << home;
    // The knowledge base beside the program outranks both the template and the read-only folder.
    QTest::newRow("installed, a knowledge base put beside it") << true << true << true << none << beside;
    QTest::newRow("XDG folders honoured") << false << true << false << absolute << xdg;
    QTest::newRow("relative or empty XDG folders ignored") << false << true << false << relative << home;
    QTest::newRow("XDG folders do not move a copy") << true << false << false << absolute << beside;
}

// Builds the folders of the row, runs the probe on them with the row's environment and compares
// its whole output.
void TestFileLocations::decided()
{
    QFETCH(bool, knowledgeBaseBeside);
    QFETCH(bool, packageTemplate);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, environment);
    QFETCH(QString, expected);

    Layout layout;
    QVERIFY(QDir().mkpath(layout.Bin()));
    QVERIFY(QDir().mkpath(layout.Home()));
    if (knowledgeBaseBeside)
        QVERIFY(WriteFile(QDir(layout.Bin()).filePath(QStringLiteral("dezizor.mdb")), "kb"));
    if (packageTemplate)
        QVERIFY(WriteFile(layout.PackageTemplate(), "template"));

    // Starts from the real environment so that the probe can run, but takes out the XDG folders
    // and replaces HOME; otherwise the settings of whoever runs the test would change the result.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), layout.Home());
    // Splits at the first "=" only. "XDG_STATE_HOME=./state" gives that name and "./state";
    // "XDG_CONFIG_HOME=" sets the variable to an empty text.
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), layout.Expand(setting.section(QLatin1Char('='), 1)));

    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/filelocations_probe");
    const auto runProbe = [&] {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(probe, {layout.Bin()});
        // A probe that does not start or finish gives an empty array, which matches no expected
        // text, so the row fails.
        return process.waitForFinished(30000) ? process.readAllStandardOutput() : QByteArray();
    };
    QByteArray out;
    if (!readOnly) {
        out = runProbe();
    } else if (::geteuid() != 0) {
        // Mode bits stop an ordinary user.
        QVERIFY(::chmod(QFile::encodeName(layout.Bin()).constData(), 0555) == 0);
        // Runs while the folder is closed to writing. The mode is put back right after, before the
        // temporary tree is removed.
        out = runProbe();
        ::chmod(QFile::encodeName(layout.Bin()).constData(), 0755);
    } else {
        // finished and exitCode are not looked at: a probe that broke off gives other output than
        // the row expects.
        const ReadOnlyRun run = RunWithReadOnlyFolder(layout.Bin(), probe, {layout.Bin()}, env);
        if (!run.mounted)
            QSKIP("running as root without a mount namespace (unshare -rm and -m refused): no folder here is read-only");
        out = run.out;
    }
    // The probe writes its lines in the local 8-bit encoding, so they are read back the same way.
    QCOMPARE(QString::fromLocal8Bit(out), layout.Expand(expected));
    // Deciding writes nothing anywhere.
    QVERIFY(!QFileInfo::exists(layout.Home() + QStringLiteral("/.local")));
}

void TestFileLocations::knowledgeBaseMade()
{
    Layout layout;
    QVERIFY(QDir().mkpath(layout.Bin()));
    QVERIFY(WriteFile(layout.PackageTemplate(), "the empty knowledge base"));
    // With a read-only template, a copy that simply took over its mode could not be written by the
    // user; the mode check below would catch that.
    QVERIFY(::chmod(QFile::encodeName(layout.PackageTemplate()).constData(), 0444) == 0);
    const QString home = layout.Home();
    // Takes the place of the environment: only HOME has a value, every other name gives a null
    // string. The folders under home are therefore expected.
    const FileLocations where = DecideFileLocations(layout.Bin(), [&home](const char *name) {
        return qstrcmp(name, "HOME") == 0 ? home : QString();
    });
    QVERIFY(!where.besideProgram);

    MakeLogFolder(where);
    QVERIFY(QFileInfo(where.logDir).isDir());
    // The data folder does not exist yet; the call makes it along with the file. A result that is
    // ok and holds a text means a knowledge base was made, and the text tells the user where.
    const Result<std::optional<QString>> first = MakeKnowledgeBase(where);
    QVERIFY2(first.ok(), qPrintable(first.message()));
    QVERIFY(first->has_value());
    QCOMPARE(**first, QStringLiteral("Nieuwe, lege kennisbank gemaakt: %1/.local/share/helpqen/dezizor.mdb").arg(home));
    QCOMPARE(ReadAll(where.KnowledgeBasePath()), QByteArray("the empty knowledge base"));
    // The user's own file to write, even from a read-only template; nobody else reads it.
    struct stat made {};
    QVERIFY(::stat(QFile::encodeName(where.KnowledgeBasePath()).constData(), &made) == 0);
    // The mask keeps only the permission bits, as st_mode also holds the file type.
    QCOMPARE(made.st_mode & 0777, 0600u);

    // The next start keeps what the user stored.
    QVERIFY(WriteFile(where.KnowledgeBasePath(), "problems stored since"));
    // Ok without a text means that there was already one. Copying the template again would wipe
    // out what was stored.
    const Result<std::optional<QString>> second = MakeKnowledgeBase(where);
    QVERIFY(second.ok());
    QVERIFY(!second->has_value());
    QCOMPARE(ReadAll(where.KnowledgeBasePath()), QByteArray("problems stored since"));
}

void TestFileLocations::knowledgeBaseNotMade_data()
{
    QTest::addColumn<QString>("dataHome");  // XDG_DATA_HOME, {root} expanded
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<QString>("says");

    QTest::newRow("no template") << "{root}/data" << false
                                 << "Er is nog geen kennisbank {root}/data/helpqen/dezizor.mdb, en de lege kennisbank om "
                                    "die van te maken ontbreekt ({root}/missing.mdb).";
    // A file where the folder should be: mkpath fails for root too.
    QTest::newRow("data folder cannot be made") << "{root}/file" << true
                                                << "De map '{root}/file/helpqen' voor de kennisbank kan niet worden gemaakt: ";
}

// Fills in the locations by hand instead of deciding them, so the list holds a single template and
// one on the machine cannot be picked up.
void TestFileLocations::knowledgeBaseNotMade()
{
    QFETCH(QString, dataHome);
    QFETCH(bool, withTemplate);
    QFETCH(QString, says);
    Layout layout;
    // An ordinary file, which the second row uses as the parent of its data folder.
    QVERIFY(WriteFile(layout.root.filePath(QStringLiteral("file")), "not a folder"));
    QVERIFY(WriteFile(layout.root.filePath(QStringLiteral("template.mdb")), "template"));
    FileLocations where;
    where.besideProgram = false;
    where.knowledgeBaseDir = layout.Expand(dataHome) + QStringLiteral("/helpqen");
    where.logDir = layout.root.filePath(QStringLiteral("state"));
    where.templates = {layout.root.filePath(withTemplate ? QStringLiteral("template.mdb") : QStringLiteral("missing.mdb"))};

    const Result<std::optional<QString>> made = MakeKnowledgeBase(where);
    QVERIFY(!made.ok());
    // Only the start is compared, because the reason given after the last colon differs by system.
    QVERIFY2(made.message().startsWith(layout.Expand(says)), qPrintable(made.message()));
    QVERIFY(!QFileInfo::exists(where.KnowledgeBasePath()));
}

QTEST_MAIN(TestFileLocations)
#include "tst_filelocations.moc"
