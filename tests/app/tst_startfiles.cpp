// helpqen installed under a prefix (its empty knowledge base in <prefix>/share/helpqen/),
// started by a user: the knowledge base is made in the user's data folder at the first start
// and kept after; the log goes to the state folder; helpqen.conf of the user's configuration
// folder and --database may name another file. Nothing is written beside the program.
#include "app/StartWindow.h"
#include "app/cli/ConfigFile.h"
#include "app/frmHelpQEN.h"
#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "tests/support/KbRows.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a small installation in a temporary folder and checks which files a start makes, where
// they go and which knowledge base gets used. init lays out the program and its empty knowledge
// base under usr and a user's home beside it, anew for each test. Most tests run the installed
// program through Helpqen, which gives it a bare environment, and then look at its exit code,
// output and files. The window and configuration tests call the start functions in this process
// instead, with their paths passed in.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty string, so a check for a log line fails with an
// ordinary message. The file is not opened in text mode, which keeps the "\r\n" the log checks
// look for.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

struct Run {
    // Stays -1 when the program does not finish in time, so a comparison with 0 fails.
    int exitCode = -1;
    QString out;
    QString err;
};

}  // namespace

class TestStartFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void firstStartMakesTheKnowledgeBase();
    void otherKnowledgeBaseNamed_data();
    void otherKnowledgeBaseNamed();
    void helpMakesNothing();
    void windowSaysWhereItMadeTheKnowledgeBase();
    void configurationChosen_data();
    void configurationChosen();

private:
    Run Helpqen(const QStringList &arguments);
    QString Home() const { return root_->filePath(QStringLiteral("home")); }
    QString Bin() const { return root_->filePath(QStringLiteral("usr/bin")); }
    // The default data and state folders under HOME; they hold because the environment given to
    // the program sets none of the XDG variables that would move them.
    QString DataKnowledgeBase() const { return Home() + QStringLiteral("/.local/share/helpqen/dezizor.mdb"); }
    QString Log() const { return Home() + QStringLiteral("/.local/state/helpqen/helpqen.LOG"); }

    // Replaced by init before each test; the old folder is deleted with its object, so no test
    // sees files of an earlier one.
    std::unique_ptr<QTemporaryDir> root_;
};

void TestStartFiles::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    // QFile::copy makes no folders, so they have to exist before the copies.
    QVERIFY(QDir().mkpath(Bin()));
    QVERIFY(QDir().mkpath(Home()));
    // The program is copied and not run from where it was built, since the start decides its file
    // locations from the program's own folder. The copy keeps the permissions, so it can be run.
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), Bin() + QStringLiteral("/helpqen")));
    // The empty knowledge base the package ships.
    QVERIFY(QDir().mkpath(root_->filePath(QStringLiteral("usr/share/helpqen"))));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_TEMPLATE), root_->filePath(QStringLiteral("usr/share/helpqen/dezizor.mdb"))));
}

Run TestStartFiles::Helpqen(const QStringList &arguments)
{
    QProcess process;
    // Starts empty and takes nothing from the test's own session, whose HOME or XDG settings could
    // otherwise lead the program to the real user's files.
    QProcessEnvironment env;  // only what a user's session would give
    env.insert(QStringLiteral("HOME"), Home());
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(Bin() + QStringLiteral("/helpqen"), arguments);
    Run run;
    // On a timeout the untouched result goes back, and the QProcess destructor kills a program
    // that is still running.
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

void TestStartFiles::firstStartMakesTheKnowledgeBase()
{
    const QString made = QStringLiteral("Nieuwe, lege kennisbank gemaakt: %1").arg(DataKnowledgeBase());
    const Run first = Helpqen({QStringLiteral("--check")});
    QCOMPARE(first.exitCode, 0);
    // The message must be the very first line of the output, before the result of the check
    // itself.
    QVERIFY2(first.out.startsWith(made + QLatin1Char('\n')), qPrintable(first.out + first.err));
    // The same text in the log, between the tab that ends the line's prefix and the line end.
    QVERIFY2(ReadText(Log()).contains(QStringLiteral("\t") + made + QStringLiteral("\r\n")), qPrintable(ReadText(Log())));

    // A problem stored since stays; the second start makes nothing.
    {
        // OpenKnowledgeBase is given the folder, not the file. The inner block closes the
        // knowledge base before the second start opens it.
        auto db = kb::OpenKnowledgeBase(QFileInfo(DataKnowledgeBase()).absolutePath());
        KbRows::AddProblem(*db, KbRows::AddApplication(*db, QStringLiteral("Agenda")), QStringLiteral("Afspraken weg"));
    }
    const Run second = Helpqen({QStringLiteral("--search"), QStringLiteral("afspraken")});
    QCOMPARE(second.exitCode, 0);
    // Finding the stored problem shows that the file was kept, and the missing message shows that
    // the start knew it did not have to make one.
    QVERIFY2(!second.out.contains(made), qPrintable(second.out));
    QVERIFY2(second.out.contains(QStringLiteral("Afspraken weg")), qPrintable(second.out));

    // After two starts the program's folder still holds nothing but the program: no log and no
    // knowledge base.
    QCOMPARE(QDir(Bin()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("helpqen")});
}

void TestStartFiles::otherKnowledgeBaseNamed_data()
{
    QTest::addColumn<bool>("onCommandLine");
    QTest::newRow("--database with a file") << true;
    QTest::newRow("database= in the user's helpqen.conf") << false;
}

void TestStartFiles::otherKnowledgeBaseNamed()
{
    QFETCH(bool, onCommandLine);
    const QString other = root_->filePath(QStringLiteral("srv/kb/dezizor.mdb"));
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    // Lies outside the home folder and holds a problem of its own, so a hit for "postvak" can come
    // from no other file.
    kb::CreateEmptyKnowledgeBase(other);
    {
        auto db = kb::OpenKnowledgeBase(QFileInfo(other).absolutePath());
        KbRows::AddProblem(*db, KbRows::AddApplication(*db, QStringLiteral("Mail")), QStringLiteral("Postvak vol"));
    }
    QStringList arguments{QStringLiteral("--search"), QStringLiteral("postvak")};
    // One of the two ways is used per row: the option goes before the search arguments, or the
    // file is written with a comment line first that has to be skipped.
    if (onCommandLine)
        arguments = QStringList{QStringLiteral("--database"), other} + arguments;
    else
        QVERIFY(WriteFile(Home() + QStringLiteral("/.config/helpqen/helpqen.conf"), "# team\ndatabase=" + other.toLocal8Bit() + "\n"));

    const Run run = Helpqen(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("Postvak vol")), qPrintable(run.out + run.err));
    // The knowledge base named is the one used: none is made in the data folder.
    QVERIFY(!QFileInfo::exists(DataKnowledgeBase()));
}

void TestStartFiles::helpMakesNothing()
{
    const Run run = Helpqen({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    // Both the data and the state folder lie below .local, so this rules out a log as well as a
    // knowledge base.
    QVERIFY(!QFileInfo::exists(Home() + QStringLiteral("/.local")));
}

void TestStartFiles::windowSaysWhereItMadeTheKnowledgeBase()
{
    const QString home = Home();
    // Answers for HOME alone and gives an empty string for other names, as if they were unset. The
    // locations then agree with DataKnowledgeBase and Log, whatever the session running the test
    // has set.
    const FileLocations where = DecideFileLocations(Bin(), [&home](const char *name) {
        return qstrcmp(name, "HOME") == 0 ? home : QString();
    });
    const Result<StartFiles> files = PrepareStartFiles(where, CommandLine());
    QVERIFY2(files.ok(), qPrintable(files.message()));
    // Has a value here because the home folder is still empty, so this start had to make the
    // knowledge base.
    QVERIFY(files->made.has_value());
    const QString made = QStringLiteral("Nieuwe, lege kennisbank gemaakt: %1").arg(DataKnowledgeBase());
    QCOMPARE(*files->made, made);

    frmHelpQEN window(files->where.knowledgeBaseDir);
    // Takes the prepared files along, which is how the message reaches the status line of the
    // window.
    QVERIFY(StartMainWindow(window, *files));
    window.show();
    auto *status = window.findChild<QLabel *>(QStringLiteral("Label3"));
    QVERIFY(status);
    QTRY_COMPARE(status->text(), made);
    // Whatever the start had queued has run by now and left the line standing.
    QCoreApplication::processEvents();
    QCOMPARE(status->text(), made);
    QVERIFY2(ReadText(Log()).contains(QStringLiteral("\t") + made + QStringLiteral("\r\n")), qPrintable(ReadText(Log())));
    QVERIFY(QFileInfo::exists(DataKnowledgeBase()));
}

void TestStartFiles::configurationChosen_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QByteArray>("userConf");    // absent when empty
    QTest::addColumn<QByteArray>("systemConf");  // absent when empty
    QTest::addColumn<QString>("expected");

    // The two files differ in form on purpose: this one has a blank line, a comment and spaces
    // around the equals sign, the other a capital D and no spaces. Both must be understood.
    const QByteArray user = "\n# mine\ndatabase = postgresql://me@host/own\n";
    const QByteArray site = "Database=postgresql://helpdesk@dbserver/vraagbak\n";
    const QString own = QStringLiteral("postgresql://me@host/own");
    const QString team = QStringLiteral("postgresql://helpdesk@dbserver/vraagbak");
    QTest::newRow("the command line wins") << "/srv/kb/dezizor.mdb" << user << site << "/srv/kb/dezizor.mdb";
    QTest::newRow("the user's file before the machine's") << "" << user << site << own;
    QTest::newRow("the machine's when the user's is missing") << "" << QByteArray() << site << team;
    // The file exists but names no knowledge base, so the choice must fall through to the
    // machine's file just as when it is missing.
    QTest::newRow("the machine's when the user's names none") << "" << QByteArray("# nothing\n") << site << team;
    // An empty result means nothing was named, and the default file is to be used.
    QTest::newRow("none: dezizor.mdb") << "" << QByteArray() << QByteArray() << "";
}

void TestStartFiles::configurationChosen()
{
    QFETCH(QString, commandLine);
    QFETCH(QByteArray, userConf);
    QFETCH(QByteArray, systemConf);
    QFETCH(QString, expected);
    const QString userPath = root_->filePath(QStringLiteral("config/helpqen/helpqen.conf"));
    const QString systemPath = root_->filePath(QStringLiteral("etc/helpqen.conf"));
    // Empty bytes leave the file unwritten, so such a row tests a missing file and not an empty
    // one.
    if (!userConf.isEmpty())
        QVERIFY(WriteFile(userPath, userConf));
    if (!systemConf.isEmpty())
        QVERIFY(WriteFile(systemPath, systemConf));
    CommandLine line;
    // An empty string stands for a command line without the option.
    line.databaseUrl = commandLine;
    // The paths go in order of precedence, the user's before the machine's; swapping them would
    // fail the second row.
    QCOMPARE(ChosenDatabaseUrl({userPath, systemPath}, line), expected);
}

// With widgets in use this sets up a QApplication, which the test that opens the window needs.
QTEST_MAIN(TestStartFiles)
#include "tst_startfiles.moc"
