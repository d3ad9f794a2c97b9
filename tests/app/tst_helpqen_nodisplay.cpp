// The real helpqen program where there is no display (over ssh, in a service): the window
// says in Dutch that it needs one and what works instead; the options run as ever.
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QtTest>

// Starts the real program with the display variables taken out of its environment and checks its
// exit status and standard error. The rows without an option must be refused with a Dutch
// explanation, while the rows with --help and --search must run silently. One program directory,
// made before the first row, serves them all.
class TestHelpqenNoDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutDisplay_data();
    void withoutDisplay();

private:
    std::unique_ptr<TempProgramDir> program_;
};

void TestHelpqenNoDisplay::initTestCase()
{
    program_ = std::make_unique<TempProgramDir>(true);
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), program_->FilePath(QStringLiteral("helpqen"))));
}

void TestHelpqenNoDisplay::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY, or none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");  // what standard error must hold; empty: nothing at all
    const QString refused = "helpqen: het hoofdvenster heeft een beeldscherm nodig";
    QTest::newRow("the window") << QStringList{} << "" << 2 << refused;
    // The display must be found missing before any connection is tried: the last check of the test
    // rejects an error about connecting.
    QTest::newRow("the window with another knowledge base")
        << QStringList{"--database", "postgresql://h/kb"} << "" << 2 << refused;
    QTest::newRow("Wayland without Qt's plugin") << QStringList{} << "wayland-0" << 2 << refused + "; er is alleen Wayland";
    QTest::newRow("an option") << QStringList{"--help"} << "" << 0 << "";
    // Status 1 with nothing on standard error is an ordinary search without a match.
    QTest::newRow("a search") << QStringList{"--search", "printer"} << "" << 1 << "";
}

void TestHelpqenNoDisplay::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, wayland);
    QFETCH(int, exitCode);
    // With the plugin present the program would try to reach wayland-0 instead of giving the
    // message this row expects.
    if (!wayland.isEmpty()
        && !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms").entryList({"libqwayland*"}).isEmpty())
        QSKIP("Qt's Wayland plugin is installed here: the window would try that display");
    QFETCH(QString, err);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On a desktop the test inherits these, and the program would find a display after all.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // An inherited path could bring in platform plugins from a directory that the check above does
    // not look in.
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    if (!wayland.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    run.setProcessEnvironment(env);
    run.start(program_->FilePath(QStringLiteral("helpqen")), arguments);
    QVERIFY(run.waitForFinished(30000));
    const QString said = QString::fromUtf8(run.readAllStandardError());
    // Qt aborts the process when it cannot load a platform plugin. That would show here as a
    // crash, so the program has to notice the missing display first.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    // Not QCOMPARE, so that a failure shows what the program said.
    QVERIFY2(run.exitCode() == exitCode, qPrintable(said));
    if (err.isEmpty()) {
        QCOMPARE(said, QString());
        return;
    }
    QVERIFY2(said.startsWith(err), qPrintable(said));
    QVERIFY2(said.contains("Elke optie werkt zonder beeldscherm"), qPrintable(said));
    QVERIFY2(!said.contains("could not connect", Qt::CaseInsensitive), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestHelpqenNoDisplay)
#include "tst_helpqen_nodisplay.moc"
