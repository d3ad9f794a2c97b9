// A knowledge base made before the program kept additions of its own (the three tables an
// older build made, filled with the sqlite3 shell): it opens, gives the same pages byte for
// byte as a new one with the same rows, and the shell can still write it afterwards.
#include "site/PageDigest.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// As an older build made the empty file: the tables and their indexes, nothing else.
const char kOlderSchema[] =
    "CREATE TABLE Applicatie (ApplicatieID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ApplicatieID BETWEEN 1 AND 32767),"
    " ApplicatieNaam TEXT NOT NULL COLLATE NOCASE, ApplicatieDatum DATE);"
    "CREATE UNIQUE INDEX ApplicatieNaam ON Applicatie (ApplicatieNaam COLLATE NOCASE);"
    "CREATE TABLE Probleem (ProbleemID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ProbleemID BETWEEN 1 AND 32767),"
    " ApplicatieID INTEGER, Probleem TEXT NOT NULL COLLATE NOCASE, Uitwerking LONGTEXT, Oplossing LONGTEXT, Datum DATE);"
    "CREATE INDEX ProbleemApplicatie ON Probleem (ApplicatieID, Probleem);"
    "CREATE INDEX ProbleemDatum ON Probleem (Datum);"
    "CREATE TABLE Instellingen (htmldirectory VARCHAR(255), ftpdirectory VARCHAR(255), ftp BOOLEAN, host VARCHAR(255),"
    " wachtwoord VARCHAR(255), usernaam VARCHAR(255), Verwerking DATE, paginaheader LONGTEXT, paginafooter LONGTEXT,"
    " indexheader LONGTEXT, indexfooter LONGTEXT);";

// The applications get the numbers 1 and 2 and the problems 1 to 3, in the order written, and
// later statements and searches rely on those numbers. The settings row has no column list, so its
// eleven values must keep the order of the table's columns. %1 is the site directory. The
// processing date lies before every problem's date, so all the problems have pages to be made.
const char kRows[] =
    "INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES ('Word', '2026-12-01'), ('Émail', '2026-12-01');"
    "INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum) VALUES"
    " (1, 'Printer drukt niet af', 'De <B>printer</B>', 'Herstart' || char(13) || char(10) || 'opnieuw', '2026-12-01'),"
    " (2, 'Café wifi', 'Geen verbinding in het caf&eacute;', '<TABLE><TR><TD>Kies', '2026-12-01'),"
    " (1, 'Macro''s weg', 'Na update', 'Zet <I>macro''s</I> aan', '2026-12-02');"
    "INSERT INTO Instellingen VALUES ('%1', '', 0, '', '', '', '2020-01-01', '<HTML><BODY>', '</BODY></HTML>',"
    " '<HTML><BODY>', '</BODY></HTML>');";

// Runs the statements with the sqlite3 shell and returns an empty string when they succeeded,
// otherwise the reason as text, so callers need only test for empty. -bail makes the shell stop at
// the first failing statement instead of going on with the rest.
QString Shell(const QString &file, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file, sql});
    if (!shell.waitForFinished(30000))
        return QStringLiteral("sqlite3 did not finish");
    return shell.exitCode() == 0 ? QString() : QString::fromUtf8(shell.readAllStandardError());
}

// Runs the copied program and returns its standard output followed by its standard error. An exact
// comparison with expected output therefore also shows that nothing was reported as an error. On a
// timeout *exitCode is left as it was, which is why callers set it to -1 first.
QString Run(const QString &programDir, const QStringList &arguments, int *exitCode)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these two variables the program cannot lean on the desktop or the Qt platform of
    // whoever runs the test; generating and searching must work with no display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    run.setProcessEnvironment(env);
    run.start(programDir + QStringLiteral("/helpqen"), arguments);
    if (!run.waitForFinished(60000))
        return QStringLiteral("did not finish");
    *exitCode = run.exitCode();
    return QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
}

}  // namespace

class TestOlderKnowledgeBase : public QObject {
    Q_OBJECT
private slots:
    void opensGivesTheSamePagesAndStaysWritable();
};

void TestOlderKnowledgeBase::opensGivesTheSamePagesAndStaysWritable()
{
    // With false the directory gets its tables from kOlderSchema below. The other one already has
    // tables of the present kind, so both can take the same rows.
    TempProgramDir older(false);
    TempProgramDir current;
    QMap<QString, QByteArray> pages[2];
    int k = 0;
    for (TempProgramDir *dir : {&older, &current}) {
        QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), dir->FilePath(QStringLiteral("helpqen"))));
        const QString site = dir->FilePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(site));
        if (dir == &older) {
            const QString made = Shell(dir->KnowledgeBasePath(), QString::fromLatin1(kOlderSchema));
            QVERIFY2(made.isEmpty(), qPrintable(made));
        }
        // The rows hold é as UTF-8 bytes, so they must be read as UTF-8; the schema is plain ASCII
        // and reads the same either way.
        const QString filled = Shell(dir->KnowledgeBasePath(), QString::fromUtf8(kRows).arg(site + QLatin1Char('/')));
        QVERIFY2(filled.isEmpty(), qPrintable(filled));
        int status = -1;
        const QString said = Run(dir->Path(), {QStringLiteral("--generate")}, &status);
        QVERIFY2(status == 0, qPrintable(said));
        // pages[0] collects the older knowledge base's files and pages[1] the current one's, by
        // file name, so the two sets can be compared after the loop.
        for (const QString &name : QDir(site).entryList(QDir::Files))
            pages[k][name] = ReadFileBytes(QDir(site).filePath(name));
        ++k;
    }
    // The names are compared first, because the loop below looks up pages[1] by the names in
    // pages[0] and needs each of them to be there. QMap gives its keys sorted, so the order of
    // writing does not matter.
    QCOMPARE(pages[0].keys(), pages[1].keys());
    QCOMPARE(pages[0].size(), 6);  // three problem pages, two application pages, the index
    // The same bytes but for the credit footer's time, which may fall in another second.
    for (const QString &name : pages[0].keys())
        QVERIFY2(PageDigest::SamePage(pages[0][name], pages[1][name]), qPrintable(name));

    // The shell still writes every table, and what it wrote is found.
    const QString written = Shell(older.KnowledgeBasePath(),
                                  QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Datum)"
                                                 " VALUES (1, 'Grafiek leeg', 'via de shell', '2026-12-22');"
                                                 "UPDATE Probleem SET Oplossing = 'nieuw woord' WHERE ProbleemID = 2;"
                                                 "DELETE FROM Probleem WHERE ProbleemID = 3;"
                                                 "UPDATE Instellingen SET Verwerking = '2020-01-01';"
                                                 "INSERT INTO Applicatie (ApplicatieNaam) VALUES ('Excel');"));
    QVERIFY2(written.isEmpty(), qPrintable(written));
    int status = -1;
    // The new problem gets number 4, after the three that were there. The line holds the number,
    // the application and the problem, separated by tabs, and "grafiek" finds "Grafiek", so case
    // makes no difference.
    QCOMPARE(Run(older.Path(), {QStringLiteral("--search"), QStringLiteral("grafiek")}, &status),
             QStringLiteral("4\tWord\tGrafiek leeg\n"));
    // Only problem 3 held this word, and the shell deleted it. Finding nothing gives no output and
    // exit code 1.
    QCOMPARE(Run(older.Path(), {QStringLiteral("--search"), QStringLiteral("macro")}, &status), QString());
    QCOMPARE(status, 1);
    // The word stands only in the solution that the shell's UPDATE wrote, so this hit shows that a
    // changed row is searched by its new text.
    QCOMPARE(Run(older.Path(), {QStringLiteral("--search"), QStringLiteral("woord")}, &status),
             QStringLiteral("2\t\u00c9mail\tCaf\u00e9 wifi\n"));
}

QTEST_GUILESS_MAIN(TestOlderKnowledgeBase)
#include "tst_olderknowledgebase.moc"
