// The real helpqen program searching without a window: a knowledge base written by the
// sqlite3 shell, the matches as lines, the exit status.
#include "tests/support/TempProgramDir.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mode bits do not stop root: there the file and its directory are made immutable.
bool MakeReadOnly(const QString &path, bool readOnly, mode_t writableMode)
{
    // The effective user counts, as that is the one whose writes the kernel would let through.
    if (::geteuid() == 0) {
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {readOnly ? QStringLiteral("+i") : QStringLiteral("-i"), path});
        // False when chattr is absent, takes too long or is refused by the file system. The
        // callers then skip their test.
        return chattr.waitForFinished(5000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
    }
    // Only the write bits go: 0600 becomes 0400 for the file, and 0700 becomes 0500 for the
    // directory, which can still be entered and listed. Undoing it sets writableMode itself.
    return ::chmod(QFile::encodeName(path).constData(), readOnly ? (writableMode & 0555) : writableMode) == 0;
}

}  // namespace

// Tests --search through the program's output, error text and exit status. The rows of search and
// misuseSaysWhatIsWrong share the knowledge base filled in initTestCase. The other tests make a
// directory of their own, because they need a missing knowledge base or change the permissions of
// one.
class TestHelpqenSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void search_data();
    void search();
    void misuseSaysWhatIsWrong_data();
    void misuseSaysWhatIsWrong();
    void missingKnowledgeBaseCannotBeSearched();
    void readOnlyKnowledgeBaseIsSearched();
    void readOnlyKnowledgeBaseWithoutAnIndexInStep_data();
    void readOnlyKnowledgeBaseWithoutAnIndexInStep();

private:
    QString Run(const QString &programDir, const QStringList &arguments, int *exitCode, QString *err);
    std::unique_ptr<TempProgramDir> program_;
};

// Takes the program directory as an argument, since several tests search one of their own. On a
// timeout it returns a text that matches no expected output and leaves *exitCode and *err
// untouched.
QString TestHelpqenSearch::Run(const QString &programDir, const QStringList &arguments, int *exitCode, QString *err)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // the output is UTF-8 even so
    run.setProcessEnvironment(env);
    run.start(programDir + QStringLiteral("/helpqen"), arguments);
    if (!run.waitForFinished(30000))
        return QStringLiteral("did not finish");
    *exitCode = run.exitCode();
    *err = QString::fromUtf8(run.readAllStandardError());
    return QString::fromUtf8(run.readAllStandardOutput());
}

void TestHelpqenSearch::initTestCase()
{
    program_ = std::make_unique<TempProgramDir>();
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), program_->FilePath(QStringLiteral("helpqen"))));
    // Written by another program: the search takes it in when it opens the knowledge base.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), program_->KnowledgeBasePath()});
    QVERIFY(shell.waitForStarted());
    // The records are made for the rows of search: a tag and an entity in the solutions, a tab
    // inside a title, and a word that occurs only as a tag name. They go in through standard input
    // as UTF-8 because of the accented letter.
    shell.write(QStringLiteral(
                    "INSERT INTO Applicatie VALUES (1, 'Outlook', '2026-01-01'), (2, 'Café-kassa', '2026-01-01');\n"
                    "INSERT INTO Probleem VALUES (1, 1, 'Agenda''s weg', 'Na de update', 'Herstart <B>Outlook</B>', '2026-01-01');\n"
                    "INSERT INTO Probleem VALUES (2, 2, 'Bon print niet', 'De printer piept', 'Caf&eacute; rol', '2026-01-01');\n"
                    "INSERT INTO Probleem VALUES (3, 1, 'Printer\tkiezen', 'printer', '', '2026-01-01');\n"
                    "INSERT INTO Probleem VALUES (4, 1, 'Wachtwoord', '<FONT COLOR=red>rood</FONT>', '', '2026-01-01');\n")
                    .toUtf8());
    // The shell reads statements until its input ends. Without this it would keep waiting, and
    // waitForFinished would time out.
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
}

// Status 0 means at least one match, 1 none, and 2 a misuse. A match is one line of problem
// number, application and title, separated by tabs.
void TestHelpqenSearch::search_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("one match") << QStringList{"--search", "agenda"} << "1\tOutlook\tAgenda's weg\n" << 0;
    // The beginning of a word is enough: "print" also finds "Printer". The tab in that title is
    // printed as a space, so the line keeps its three columns.
    QTest::newRow("best first, title above text, tab in a title")
        << QStringList{"--search", "print"} << "3\tOutlook\tPrinter kiezen\n2\tCafé-kassa\tBon print niet\n" << 0;
    // Every word must be found, in any case: problem 3 has "printer" too, but only problem 2 also
    // has "piept".
    QTest::newRow("words as separate arguments") << QStringList{"--search", "printer", "PIEPT"}
                                                 << "2\tCafé-kassa\tBon print niet\n" << 0;
    // One argument with a space is split into words just as separate arguments are, and "cafe"
    // matches the accented spelling.
    QTest::newRow("words in one argument") << QStringList{"--search", "cafe rol"} << "2\tCafé-kassa\tBon print niet\n" << 0;
    // Problem 4 holds "font" only inside its markup.
    QTest::newRow("words in tags are not found") << QStringList{"--search", "font"} << "" << 1;
    QTest::newRow("no match") << QStringList{"--search", "scanner"} << "" << 1;
    // Read as a query, the part before OR would find problem 1. Taken as plain words, no problem
    // holds them all.
    QTest::newRow("query syntax is text") << QStringList{"--search", "\"agenda*\" OR -(x"} << "" << 1;
    QTest::newRow("apostrophe") << QStringList{"--search", "agenda's"} << "1\tOutlook\tAgenda's weg\n" << 0;
    QTest::newRow("no words") << QStringList{"--search"} << "" << 2;
    QTest::newRow("with another option") << QStringList{"--generate", "--search", "x"} << "" << 2;
    // Everything after --search is what to look for.
    QTest::newRow("a word beginning with -") << QStringList{"--search", "-agenda"} << "1\tOutlook\tAgenda's weg\n" << 0;
    // Both words are in the title of problem 1. If --agenda were read as an option, this would be
    // a misuse.
    QTest::newRow("an option's name after --search is a word")
        << QStringList{"--search", "weg", "--agenda"} << "1\tOutlook\tAgenda's weg\n" << 0;
    // Searched, not handed to Qt with its value: nothing holds "style", and nothing is misuse.
    QTest::newRow("a word that is one of Qt's options") << QStringList{"--search", "-style", "agenda"} << "" << 1;
    QTest::newRow("-- right after --search")
        << QStringList{"--search", "--", "--agenda"} << "1\tOutlook\tAgenda's weg\n" << 0;
    QTest::newRow("--database before --search") << QStringList{"--database", "", "--search", "x"} << "" << 2;
}

// The expected text is what follows "helpqen: " at the start of standard error, so each kind of
// misuse must be named for what it is.
void TestHelpqenSearch::misuseSaysWhatIsWrong_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("--search=word") << QStringList{"--search=agenda"} << "--search neemt geen waarde met '='";
    QTest::newRow("--generate=x") << QStringList{"--generate=x"} << "--generate neemt geen waarde ('--generate=x')";
    QTest::newRow("empty query") << QStringList{"--search", ""} << "geef na --search een of meer woorden; een lege tekst is geen zoekwoord";
    QTest::newRow("spaces only") << QStringList{"--search", "  ", " "} << "geef na --search een of meer woorden; een lege tekst is geen zoekwoord";
    // Here -- comes after another word, so it belongs to the text and is quoted in the message.
    QTest::newRow("punctuation only") << QStringList{"--search", "?!", "--"} << "'?! --' bevat geen woord om te zoeken";
    // Right after --search, -- only marks where the words begin. Nothing is left to look for, so
    // the message is the one for missing words, not the one for punctuation.
    QTest::newRow("nothing after --") << QStringList{"--search", "--"} << "geef na --search een of meer woorden";
    QTest::newRow("--database without its URL") << QStringList{"--generate", "--database"} << "geef na --database een URL";
}

void TestHelpqenSearch::misuseSaysWhatIsWrong()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    int status = -1;
    QString err;
    // Standard output stays empty, so a script that reads matches from it never takes an error for
    // one.
    QCOMPARE(Run(program_->Path(), arguments, &status, &err), QString());
    QCOMPARE(status, 2);
    QVERIFY2(err.startsWith("helpqen: " + said), qPrintable(err));
    // The usage follows the explanation, for each kind of misuse.
    QVERIFY2(err.contains("Gebruik: helpqen"), qPrintable(err));
}

void TestHelpqenSearch::search()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    int status = -1;
    QString err;
    QCOMPARE(Run(program_->Path(), arguments, &status, &err), out);
    QCOMPARE(status, exitCode);
    // Standard error is empty exactly when the status is not 2. A search without a match is
    // therefore silent, and a misuse never is.
    QCOMPARE(err.isEmpty(), exitCode != 2);
}

void TestHelpqenSearch::missingKnowledgeBaseCannotBeSearched()
{
    // This directory has no knowledge base, in contrast to the one of initTestCase.
    TempProgramDir empty(false);
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), empty.FilePath(QStringLiteral("helpqen"))));
    int status = -1;
    QString err;
    QCOMPARE(Run(empty.Path(), {QStringLiteral("--search"), QStringLiteral("x")}, &status, &err), QString());
    QCOMPARE(status, 1);  // a failure, not a misuse
    QVERIFY2(err.contains(QStringLiteral("dezizor.mdb")), qPrintable(err));
    // One line naming the file, without the usage text that a misuse gets.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
}

// A search writes nothing: a knowledge base on a share or a copy that cannot be written is
// searched through the index it holds.
void TestHelpqenSearch::readOnlyKnowledgeBaseIsSearched()
{
    // A directory of its own, as its permissions change below while the other tests still use the
    // shared one.
    TempProgramDir dir;
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), dir.FilePath(QStringLiteral("helpqen"))));
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), dir.KnowledgeBasePath()});
    QVERIFY(shell.waitForStarted());
    shell.write("INSERT INTO Applicatie VALUES (1, 'Kassa', '2026-01-01');\n"
                "INSERT INTO Probleem VALUES (1, 1, 'Lade klemt', 'Bij de Caf&eacute;', '', '2026-01-01');\n");
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
    int status = -1;
    QString err;
    // This search, while the file is still writable, brings the index in step with the rows from
    // the shell. The read-only search below depends on it.
    QCOMPARE(Run(dir.Path(), {QStringLiteral("--search"), QStringLiteral("lade")}, &status, &err),
             QStringLiteral("1\tKassa\tLade klemt\n"));

    // The directory is closed as well, because SQLite may put its journal files beside the
    // database. If the directory cannot be closed, the file may already be, so it is opened again
    // before skipping.
    if (!MakeReadOnly(dir.KnowledgeBasePath(), true, 0600) || !MakeReadOnly(dir.Path(), true, 0700)) {
        MakeReadOnly(dir.KnowledgeBasePath(), false, 0600);
        QSKIP("the file cannot be made read-only here");
    }
    const QString out = Run(dir.Path(), {QStringLiteral("--search"), QStringLiteral("CAFE")}, &status, &err);
    // Undone before anything is compared: a failing QCOMPARE returns at once and would leave the
    // directory read-only.
    MakeReadOnly(dir.Path(), false, 0700);
    MakeReadOnly(dir.KnowledgeBasePath(), false, 0600);
    // No warning is expected, since the index is complete. The test below demands one for an index
    // that is not.
    QCOMPARE(err, QString());
    // The text holds the letter as an entity, so the index must have it decoded and without its
    // accent to match "CAFE".
    QCOMPARE(out, QStringLiteral("1\tKassa\tLade klemt\n"));
    QCOMPARE(status, 0);
}

void TestHelpqenSearch::readOnlyKnowledgeBaseWithoutAnIndexInStep_data()
{
    QTest::addColumn<QString>("afterIndexing");
    // Written with the sqlite3 shell after the program last had the file.
    QTest::newRow("index behind") << "INSERT INTO Probleem VALUES (2, 1, 'Bon scheurt', 'caf&eacute;', '', '2026-01-01');";
    // Besides adding the same problem, this takes away the tables of the index, so there is
    // nothing to fall back on.
    QTest::newRow("no index") << "INSERT INTO Probleem VALUES (2, 1, 'Bon scheurt', 'caf&eacute;', '', '2026-01-01');"
                                 " DROP TABLE ZoekIndex; DROP TABLE ZoekWachtrij; DROP TABLE ZoekStand;";
}

// A file that may not be written cannot have its index brought up to date: it is searched
// all the same, every problem read, and nothing is missed.
void TestHelpqenSearch::readOnlyKnowledgeBaseWithoutAnIndexInStep()
{
    QFETCH(QString, afterIndexing);
    TempProgramDir dir;
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), dir.FilePath(QStringLiteral("helpqen"))));
    // False when the shell does not finish in time or a statement fails.
    auto shell = [&](const QString &sql) {
        QProcess run;
        run.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), dir.KnowledgeBasePath(), sql});
        return run.waitForFinished(30000) && run.exitCode() == 0;
    };
    QVERIFY(shell(QStringLiteral("INSERT INTO Applicatie VALUES (1, 'Kassa', '2026-01-01');"
                                 " INSERT INTO Probleem VALUES (1, 1, 'Lade klemt', 'Bij het caf&eacute;', '', '2026-01-01');")));
    int status = -1;
    QString err;
    // Indexes problem 1 alone. Problem 2 comes in afterwards, when the program no longer gets a
    // chance to write.
    QCOMPARE(Run(dir.Path(), {QStringLiteral("--search"), QStringLiteral("lade")}, &status, &err),
             QStringLiteral("1\tKassa\tLade klemt\n"));
    QVERIFY(shell(afterIndexing));

    if (!MakeReadOnly(dir.KnowledgeBasePath(), true, 0600) || !MakeReadOnly(dir.Path(), true, 0700)) {
        MakeReadOnly(dir.KnowledgeBasePath(), false, 0600);
        QSKIP("the file cannot be made read-only here");
    }
    const QString out = Run(dir.Path(), {QStringLiteral("--search"), QStringLiteral("cafe")}, &status, &err);
    // As in the test above, the permissions come back before the first comparison.
    MakeReadOnly(dir.Path(), false, 0700);
    MakeReadOnly(dir.KnowledgeBasePath(), false, 0600);
    // Problem 2 is in no index. An answer from the old index would give only the first line.
    QCOMPARE(out, QStringLiteral("1\tKassa\tLade klemt\n2\tKassa\tBon scheurt\n"));
    QCOMPARE(status, 0);
    // The slower way is reported on standard error, yet the status stays 0, because the search did
    // succeed.
    QVERIFY2(err.contains(QStringLiteral("zonder index")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestHelpqenSearch)
#include "tst_helpqen_search.moc"
