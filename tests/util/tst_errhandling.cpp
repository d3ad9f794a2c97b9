/*
 * Calls ClassAlgemeen on a new knowledge base for each test and looks for the effects where they
 * land: the boxes MsgBox collected, the records in the log file, the rows of Gebruik and the
 * visibility of the active window. Errors are expected as a box and a log record, not as
 * exceptions that reach the caller. The id in lngLogID links the start of a use to its end, so
 * several tests check its value as well as the table.
 */
#include "platform/clock/DateForms.h"
#include "platform/dao/Database.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeen.h"
#include "util/MsgBox.h"

#include <QSqlQuery>
#include <QtTest>

// The error report, the development notice, the user check and the usage log.
class TestErrhandling : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void errhandlingShowsLogsAndClosesTheActiveWindow_data();
    void errhandlingShowsLogsAndClosesTheActiveWindow();
    void errhandlingWithoutActiveWindowOnlyReports();
    void nogNietKlaar();
    void userCheckWithoutNameClosesTheActiveWindow();
    void userCheckWithNameDoesNothing();
    void userLoggenRecordsStartAndEnd();
    void userLoggenEndWithoutStartIsReported();
    void userLoggenRefusesWhatIsNotATable_data();
    void userLoggenRefusesWhatIsNotATable();
    void userLoggenWithoutDatabaseIsReported();

private:
    // The log's record texts, without time stamps and line ends.
    QStringList LogTexts() const;
    // A visible, active window named frmTest.
    QWidget *ShowActiveWindow();

    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> dbHelp_;
    std::unique_ptr<ClassAlgemeen> objAlgemeen_;
    std::unique_ptr<QWidget> window_;
};

void TestErrhandling::initTestCase()
{
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    // The tests of NogNietKlaar and User_Check expect this name as the title of their boxes.
    QCoreApplication::setApplicationName(QStringLiteral("HelpQEN"));
}

void TestErrhandling::init()
{
    // Comes before anything that could show a box, since nobody is there to press a button.
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    dbHelp_ = dir_->Open();
    // The new knowledge base has no usage table yet. LogID counts up from 1, which the tests rely
    // on: after one old row the next start gets 2.
    dbHelp_->Execute(QStringLiteral(
        "CREATE TABLE Gebruik (LogID INTEGER PRIMARY KEY AUTOINCREMENT, Naam TEXT, Start DATETIME, Eind DATETIME)"));
    objAlgemeen_ = std::make_unique<ClassAlgemeen>(dir_->Path(), QStringLiteral("helpqen"));
    // The object gets a plain pointer; dbHelp_ stays the owner and has to outlive it.
    objAlgemeen_->SetDatabase(dbHelp_.get());
}

void TestErrhandling::cleanup()
{
    // The order matters: the object that holds the database pointer goes before the database, and
    // the database before the folder it was opened from.
    window_.reset();
    objAlgemeen_.reset();
    dbHelp_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

// Splits the log at newlines and keeps what follows the first tab of each record, less the
// carriage return at its end: a stamp, a tab and "jansen opgestart" give just "jansen opgestart".
// The bare \r inside an error text does not split a record.
QStringList TestErrhandling::LogTexts() const
{
    QStringList texts;
    const QByteArray log = ReadFileBytes(objAlgemeen_->LogFilePath());
    for (const QByteArray &record : log.split('\n')) {
        // The piece after the last newline is empty. It is no record, and chopped(1) needs at
        // least one character.
        if (record.isEmpty())
            continue;
        texts << QString::fromLocal8Bit(record.mid(record.indexOf('\t') + 1).chopped(1));
    }
    return texts;
}

// window_ stays the owner, so the returned pointer is valid until cleanup() or the next call, also
// after the window has been closed.
QWidget *TestErrhandling::ShowActiveWindow()
{
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QStringLiteral("frmTest"));
    window_->setWindowTitle(QStringLiteral("Test"));
    window_->show();
    window_->activateWindow();
    // Activation comes through the event loop. A failure only warns here; the tests then fail on
    // their own checks of the window.
    if (!QTest::qWaitForWindowActive(window_.get()))
        qWarning("window did not become active");
    return window_.get();
}

void TestErrhandling::errhandlingShowsLogsAndClosesTheActiveWindow_data()
{
    QTest::addColumn<QString>("waar");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");
    // One error, two texts: the box puts number and message on separate lines, the log record adds
    // the module. The value of waar is also the title of the box, unchanged.
    QTest::newRow("positive") << "user_check Error" << 3021 << "Geen huidige record."
                              << "Error: 3021\rGeen huidige record."
                              << ">>>FOUT: 3021\rGeen huidige record. in module user_check Error";
    // A negative number keeps its sign in both texts.
    QTest::newRow("negative") << "modFTP" << -2147467259 << "Onbekend"
                              << "Error: -2147467259\rOnbekend" << ">>>FOUT: -2147467259\rOnbekend in module modFTP";
}

void TestErrhandling::errhandlingShowsLogsAndClosesTheActiveWindow()
{
    QFETCH(QString, waar);
    QFETCH(int, number);
    QFETCH(QString, message);
    QWidget *window = ShowActiveWindow();
    // Errhandling closes whichever window is active, so a failed activation has to show up here
    // and not as a wrong result below.
    QCOMPARE(QApplication::activeWindow(), window);

    objAlgemeen_->Errhandling(waar, number, message);

    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QFETCH(QString, box);
    QCOMPARE(shown.at(0).text, box);
    QCOMPARE(shown.at(0).title, waar);
    QCOMPARE(shown.at(0).icon, MsgBox::Icon::Warning);
    QFETCH(QString, record);
    QCOMPARE(LogTexts(), QStringList{record});
    QVERIFY(!window->isVisible());
}

void TestErrhandling::errhandlingWithoutActiveWindowOnlyReports()
{
    // cleanup() destroyed the window of the test before, so there is nothing to close.
    QVERIFY(!QApplication::activeWindow());
    // This overload takes number and message from the error object; NoObject appears as 91 in the
    // record below.
    objAlgemeen_->Errhandling(QStringLiteral("ergens"), AlgemeenError(AlgemeenError::NoObject, QStringLiteral("weg")));
    QCOMPARE(MsgBox::TakeShown().size(), 1);
    QCOMPARE(LogTexts(), QStringList{QStringLiteral(">>>FOUT: 91\rweg in module ergens")});
}

void TestErrhandling::nogNietKlaar()
{
    objAlgemeen_->NogNietKlaar(QStringLiteral("Afdrukken"));
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QStringLiteral("In ontwikkeling: Afdrukken"));
    QCOMPARE(shown.at(0).title, QStringLiteral("HelpQEN"));
    QCOMPARE(shown.at(0).icon, MsgBox::Icon::Warning);
    // The notice is not an error, so it leaves no trace in the log.
    QVERIFY(LogTexts().isEmpty());
}

void TestErrhandling::userCheckWithoutNameClosesTheActiveWindow()
{
    QWidget *window = ShowActiveWindow();
    // NovellName has not been set on the new object, which counts as not logged in.
    objAlgemeen_->User_Check();
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QStringLiteral("U moet inloggen op een Novell-netwerk.."));
    QCOMPARE(shown.at(0).title, QStringLiteral("HelpQEN"));
    QCOMPARE(shown.at(0).icon, MsgBox::Icon::None);
    QVERIFY(!window->isVisible());
    QVERIFY(LogTexts().isEmpty());
}

void TestErrhandling::userCheckWithNameDoesNothing()
{
    QWidget *window = ShowActiveWindow();
    objAlgemeen_->NovellName = QStringLiteral("jansen");
    objAlgemeen_->User_Check();
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QVERIFY(window->isVisible());
    // The check opens no usage record; the id keeps its starting value.
    QCOMPARE(objAlgemeen_->lngLogID, 0);
}

void TestErrhandling::userLoggenRecordsStartAndEnd()
{
    // A row from an earlier use, so the new id is not simply 1.
    dbHelp_->Execute(QStringLiteral("INSERT INTO Gebruik (Naam, Start) VALUES ('oud', '2020-01-01 08:00:00')"));
    objAlgemeen_->NovellName = QStringLiteral("jansen");
    // One second of slack, because a stored time may lose its milliseconds: a start at
    // 10:00:05.700 kept as 10:00:05 would otherwise lie before a moment taken at 10:00:05.300.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    objAlgemeen_->User_Loggen(true, QStringLiteral("Gebruik"));
    QVERIFY(MsgBox::TakeShown().isEmpty());
    // The old row has LogID 1, so the new one is 2. The end of the use finds its row by this id.
    QCOMPARE(objAlgemeen_->lngLogID, 2);
    {
        auto rows = dbHelp_->OpenRecordset(QStringLiteral("SELECT LogID, Naam, Start, Eind FROM Gebruik ORDER BY LogID"));
        // The recordset opens on its first row, the old one; one step leads to the new row.
        rows->MoveNext();
        QCOMPARE(rows->Fields(0).Value().toInt(), 2);
        QCOMPARE(rows->Fields(1).Value().toString(), QStringLiteral("jansen"));
        const QDateTime start = rows->Fields(2).Value().toDateTime();
        QVERIFY(start >= before && start <= QDateTime::currentDateTime());
        QVERIFY(rows->Fields(3).IsNull());
        rows->MoveNext();
        QVERIFY(rows->Eof());
    }
    QCOMPARE(LogTexts(), QStringList{QStringLiteral("jansen opgestart")});

    // The table name in other case is accepted too.
    objAlgemeen_->User_Loggen(false, QStringLiteral("gebruik"));
    QVERIFY(MsgBox::TakeShown().isEmpty());
    {
        auto rows = dbHelp_->OpenRecordset(QStringLiteral("SELECT LogID, Eind FROM Gebruik ORDER BY LogID"));
        QVERIFY(rows->Fields(1).IsNull());  // the earlier use stays as it was
        rows->MoveNext();
        const QDateTime end = rows->Fields(1).Value().toDateTime();
        QVERIFY(end >= before && end <= QDateTime::currentDateTime());
    }
    QCOMPARE(LogTexts(), (QStringList{QStringLiteral("jansen opgestart"), QStringLiteral("jansen afgesloten")}));
    // Ending the use does not reset the id.
    QCOMPARE(objAlgemeen_->lngLogID, 2);
}

void TestErrhandling::userLoggenEndWithoutStartIsReported()
{
    // This row has LogID 1 while lngLogID is still 0, so the end finds no row of its own and must
    // not close this one instead.
    dbHelp_->Execute(QStringLiteral("INSERT INTO Gebruik (Naam, Start) VALUES ('oud', '2020-01-01 08:00:00')"));
    QWidget *window = ShowActiveWindow();
    objAlgemeen_->NovellName = QStringLiteral("jansen");

    objAlgemeen_->User_Loggen(false, QStringLiteral("Gebruik"));

    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, QStringLiteral("user_loggen error"));
    QVERIFY(shown.at(0).text.startsWith(QStringLiteral("Error: 3021\r")));
    const QStringList log = LogTexts();
    QCOMPARE(log.size(), 1);
    QVERIFY(log.at(0).startsWith(QStringLiteral(">>>FOUT: 3021\r")));
    QVERIFY(log.at(0).endsWith(QStringLiteral(" in module user_loggen error")));
    QVERIFY(!window->isVisible());
    QSqlQuery count(dbHelp_->Connection());
    QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM Gebruik WHERE Eind IS NOT NULL")) && count.next());
    // Zero shows that the old row was not given an end time.
    QCOMPARE(count.value(0).toInt(), 0);
}

// Each rs is passed as the table name, with inout true for a start and false for an end. The two
// statements would empty or drop a table if their text reached the database as SQL.
void TestErrhandling::userLoggenRefusesWhatIsNotATable_data()
{
    QTest::addColumn<QString>("rs");
    QTest::addColumn<bool>("inout");
    QTest::newRow("missing table") << "Bestaatniet" << true;
    QTest::newRow("a statement") << "DELETE FROM Applicatie" << true;
    QTest::newRow("a statement at the end") << "SELECT * FROM Gebruik; DROP TABLE Gebruik" << false;
    QTest::newRow("empty") << "" << true;
}

void TestErrhandling::userLoggenRefusesWhatIsNotATable()
{
    QFETCH(QString, rs);
    QFETCH(bool, inout);
    // One row, so that a DELETE that did run would show as a count of 0.
    dbHelp_->Execute(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam) VALUES ('Word')"));
    objAlgemeen_->NovellName = QStringLiteral("jansen");
    // A value that differs from the starting 0 and from the first new id 1, so any change by the
    // refused call is seen.
    objAlgemeen_->lngLogID = 7;

    objAlgemeen_->User_Loggen(inout, rs);

    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, QStringLiteral("user_loggen error"));
    QVERIFY(shown.at(0).text.startsWith(QStringLiteral("Error: 3078\r")));
    QCOMPARE(LogTexts().size(), 1);
    QCOMPARE(objAlgemeen_->lngLogID, 7);
    QSqlQuery check(dbHelp_->Connection());
    // Also fails if Gebruik was dropped, because the query itself could then not run.
    QVERIFY(check.exec(QStringLiteral("SELECT (SELECT count(*) FROM Applicatie), (SELECT count(*) FROM Gebruik)")));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toInt(), 1);
    QCOMPARE(check.value(1).toInt(), 0);
}

void TestErrhandling::userLoggenWithoutDatabaseIsReported()
{
    // SetDatabase is not called on this one, so the start has no database to write to; that is
    // reported as error 91 in a box.
    ClassAlgemeen fresh(dir_->Path(), QStringLiteral("ander"));
    fresh.User_Loggen(true, QStringLiteral("Gebruik"));
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, QStringLiteral("user_loggen error"));
    QVERIFY(shown.at(0).text.startsWith(QStringLiteral("Error: 91\r")));
}

QTEST_MAIN(TestErrhandling)
#include "tst_errhandling.moc"
