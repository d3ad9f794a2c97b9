// The real helpqen program listing and restoring versions without a window, on a file
// that the sqlite3 shell changed: the lines, the exit status, and what a restore leaves.
#include "tests/support/TempProgramDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// Checks --history and --restore by changing a knowledge base with the sqlite3 shell and then
// running the real program on it. QtTest calls init before each test function and each data row,
// so every case starts from a fresh directory with the same two old versions of one removed
// problem. Shell reads and writes the tables directly, while Run goes through the program, so a
// restore is checked from both sides.
class TestHelpqenHistory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void historyAndRestore();
    void exitStatus_data();
    void exitStatus();

private:
    QString Shell(const QString &sql);
    QString Run(const QStringList &arguments, int *exitCode);
    std::unique_ptr<TempProgramDir> program_;
};

// Gives the trimmed output, or a text beginning with "sqlite3 failed: " so that a comparison with
// the expected result fails and shows the reason. With -bail the shell stops at the first
// statement that goes wrong.
QString TestHelpqenHistory::Shell(const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), program_->KnowledgeBasePath(), sql});
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(shell.readAllStandardError());
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// Runs the copied program without a display and returns its standard output. A run that times out
// leaves *exitCode as it was, which is why exitStatus starts from -1, a value no row expects.
QString TestHelpqenHistory::Run(const QStringList &arguments, int *exitCode)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    run.setProcessEnvironment(env);
    run.start(program_->FilePath(QStringLiteral("helpqen")), arguments);
    if (!run.waitForFinished(30000))
        return QStringLiteral("did not finish");
    *exitCode = run.exitCode();
    return QString::fromUtf8(run.readAllStandardOutput());
}

void TestHelpqenHistory::init()
{
    program_ = std::make_unique<TempProgramDir>();
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), program_->FilePath(QStringLiteral("helpqen"))));
    // The update and the delete each leave a version holding the problem as it was before: version
    // 1 is "Agenda weg", version 2 "Agenda kwijt". The insert leaves none. Statements that succeed
    // print nothing, hence the empty string.
    QCOMPARE(Shell(QStringLiteral(
                 "INSERT INTO Applicatie VALUES (1, 'Outlook', '2026-01-01');"
                 "INSERT INTO Probleem VALUES (1, 1, 'Agenda weg', 'Na de update', 'Herstart', '2026-01-01');"
                 "UPDATE Probleem SET Probleem = 'Agenda kwijt', Oplossing = 'Opnieuw' WHERE ProbleemID = 1;"
                 "DELETE FROM Probleem WHERE ProbleemID = 1;")),
             QString());
}

void TestHelpqenHistory::historyAndRestore()
{
    int exitCode = -1;
    QString out = Run({QStringLiteral("--history"), QStringLiteral("1")}, &exitCode);
    QCOMPARE(exitCode, 0);
    // Times masked: they are the moment the shell wrote.
    static const QRegularExpression time(QStringLiteral("\\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t"));
    // The pattern includes the tabs on both sides, so they are put back to keep the columns apart.
    out.replace(time, QStringLiteral("\tTIJD\t"));
    // Newest first, in five columns: version, time, name, kind and title. The name is empty for
    // changes made by the shell.
    QCOMPARE(out, QStringLiteral("2\tTIJD\t\tverwijderd\tAgenda kwijt\n1\tTIJD\t\tbewaard\tAgenda weg\n"));

    // The removed problem comes back under its id, as it was before it went.
    Run({QStringLiteral("--restore"), QStringLiteral("2")}, &exitCode);
    QCOMPARE(exitCode, 0);
    // The columns are joined into one line per row, so this also proves that the table holds just
    // this one problem.
    QCOMPARE(Shell(QStringLiteral("SELECT ProbleemID || '|' || Probleem || '|' || Oplossing FROM Probleem")),
             QStringLiteral("1|Agenda kwijt|Opnieuw"));
    out = Run({QStringLiteral("--history"), QStringLiteral("1")}, &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The two versions from init and one for the restore itself.
    QCOMPARE(lines.size(), 3);
    // Empty parts are kept here, so the kind stays at index 3 even when the name at index 2 is
    // empty.
    const QStringList newest = lines.first().split(QLatin1Char('\t'));
    QCOMPARE(newest.at(3), QStringLiteral("teruggezet"));
    QVERIFY(!newest.at(2).isEmpty());  // the program's own change has a name
    // An older version restored over the standing problem: one version of its own.
    Run({QStringLiteral("--restore"), QStringLiteral("1")}, &exitCode);
    QCOMPARE(exitCode, 0);
    // Title and solution both return to version 1, undoing the whole update.
    QCOMPARE(Shell(QStringLiteral("SELECT Probleem || '|' || Oplossing FROM Probleem")), QStringLiteral("Agenda weg|Herstart"));
    // Each version ends in one newline: the three counted above plus this restore make 4. A
    // restore recorded as a removal and an insertion would give 5.
    QCOMPARE(Run({QStringLiteral("--history"), QStringLiteral("1")}, &exitCode).count(QLatin1Char('\n')), 4);
}

// Status 1 is a well-formed request that finds nothing, status 2 a misuse of the options. So
// version 99 gives 1, but version 0 gives 2, as it can never be a version number.
void TestHelpqenHistory::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("never existed") << QStringList{"--history", "7"} << 1;
    QTest::newRow("not a number") << QStringList{"--history", "zeven"} << 2;
    QTest::newRow("no number") << QStringList{"--history"} << 2;
    QTest::newRow("with another option") << QStringList{"--history", "1", "--check"} << 2;
    QTest::newRow("restore of no version") << QStringList{"--restore", "99"} << 1;
    QTest::newRow("restore of nothing") << QStringList{"--restore", "0"} << 2;
}

void TestHelpqenHistory::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    int status = -1;
    Run(arguments, &status);
    QCOMPARE(status, exitCode);
}

QTEST_MAIN(TestHelpqenHistory)
#include "tst_helpqen_history.moc"
