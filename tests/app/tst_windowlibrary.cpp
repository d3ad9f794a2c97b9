// The window as a library of its own: helpqen itself needs none of Qt's widget or GUI
// libraries, and shows its window through the library from beside it or from where the
// package puts it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowLibrary : public QObject {
    Q_OBJECT
private slots:
    void programNeedsNoWindowLibraries();
    void windowStartsFromTheLibrary_data();
    void windowStartsFromTheLibrary();
    void missingLibrarySaysSo();
};

namespace {

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An installed layout under root: usr/bin/helpqen, the empty knowledge base in
// usr/share/helpqen, the window's library at libraryPath (relative to root) unless empty.
void Install(const QString &root, const QString &libraryPath)
{
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/bin")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/share/helpqen")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/home")));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), root + QStringLiteral("/usr/bin/helpqen")));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_TEMPLATE), root + QStringLiteral("/usr/share/helpqen/dezizor.mdb")));
    if (!libraryPath.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(root + QLatin1Char('/') + libraryPath).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(HELPQEN_WINDOW_LIBRARY), root + QLatin1Char('/') + libraryPath));
    }
}

void Prepare(QProcess &process, const QString &root)
{
    QProcessEnvironment env;  // a user's session, and a platform that needs no display
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
}

}  // namespace

void TestWindowLibrary::programNeedsNoWindowLibraries()
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(HELPQEN_PROGRAM)});
    if (!readelf.waitForStarted())
        QSKIP("readelf is not installed");
    QVERIFY(readelf.waitForFinished(30000));
    const QString needed = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    QVERIFY2(needed.contains(QStringLiteral("libQt6Core")), qPrintable(needed));
    for (const char *library : {"libQt6Widgets", "libQt6Gui", "libQt6PrintSupport"})
        QVERIFY2(!needed.contains(QLatin1String(library)), qPrintable(needed));
}

void TestWindowLibrary::windowStartsFromTheLibrary_data()
{
    QTest::addColumn<QString>("libraryPath");
    QTest::newRow("beside the program") << QStringLiteral("usr/bin/helpqen-window.so");
    QTest::newRow("where the package puts it")
        << QStringLiteral("usr/" HELPQEN_WINDOW_LIBDIR "/helpqen-window.so");
}

// The first start of the window makes the user's knowledge base and logs it: the window's
// own run, in the library.
void TestWindowLibrary::windowStartsFromTheLibrary()
{
    QFETCH(QString, libraryPath);
    QTemporaryDir root;
    Install(root.path(), libraryPath);
    QProcess helpqen;
    Prepare(helpqen, root.path());
    helpqen.start(root.filePath(QStringLiteral("usr/bin/helpqen")), QStringList());
    QVERIFY(helpqen.waitForStarted());
    const QString log = root.filePath(QStringLiteral("home/.local/state/helpqen/helpqen.LOG"));
    QTRY_VERIFY_WITH_TIMEOUT(ReadText(log).contains(QStringLiteral("Nieuwe, lege kennisbank gemaakt")), 60000);
    const QString maps = ReadText(QStringLiteral("/proc/%1/maps").arg(helpqen.processId()));
    QVERIFY2(maps.contains(root.filePath(libraryPath)), qPrintable(maps));
    helpqen.terminate();
    QVERIFY(helpqen.waitForFinished(30000));
}

void TestWindowLibrary::missingLibrarySaysSo()
{
    QTemporaryDir root;
    Install(root.path(), QString());
    QProcess helpqen;
    Prepare(helpqen, root.path());
    helpqen.start(root.filePath(QStringLiteral("usr/bin/helpqen")), QStringList());
    QVERIFY(helpqen.waitForFinished(30000));
    QCOMPARE(helpqen.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(helpqen.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("het venster kan niet worden geladen: helpqen-window.so staat niet in ")), qPrintable(said));
    QVERIFY2(said.contains(root.filePath(QStringLiteral("usr/" HELPQEN_WINDOW_LIBDIR))), qPrintable(said));
    // Nothing of the user's files was made for a window that never opened.
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("home/.local/share/helpqen/dezizor.mdb"))));
}

QTEST_GUILESS_MAIN(TestWindowLibrary)
#include "tst_windowlibrary.moc"
