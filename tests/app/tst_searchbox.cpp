// The search box driven through the real main window on a real knowledge base.
#include "app/SearchBox.h"
#include "app/frmHelpQEN.h"
#include "kb/ProblemStore.h"
#include "platform/clock/DateForms.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace KbFixture;

// Opens the main window on a fresh temporary knowledge base, sends simulated keys and clicks, and
// checks what the list, text fields, buttons and status label then show. init stores three
// applications and three problems and keeps the problem numbers; a test may add rows first and
// then calls Open, which the helpers need because they reach controls through window_. Type waits
// until the search box has nothing pending, after which the list can be read. Message boxes are
// recorded, so a test can check that none appeared or queue an answer to one.
class TestSearchBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typingListsTheHitsOfEveryApplication_data();
    void typingListsTheHitsOfEveryApplication();
    void choosingAHitOpensItAsBrowsingDoes();
    void downOrEnterGoesToTheFirstHit_data();
    void downOrEnterGoesToTheFirstHit();
    void returningGivesTheListsBackAsTheyWere_data();
    void returningGivesTheListsBackAsTheyWere();
    void lijstEndsTheSearch();
    void accessKeyReachesTheBox();
    void rowsWrittenByAnotherProgramAreFoundAfterStart();
    void longEntriesKeepTheirScrollRange();
    void manyHitsListTheBestAndSaySo();
    void openingAHitAsksBeforeTypedTextsGo_data();
    void openingAHitAsksBeforeTypedTextsGo();
    void editActionsFollowTheHits();
    void typedTextIsSearchedOnAPauseOrOnEnter_data();
    void typedTextIsSearchedOnAPauseOrOnEnter();

private:
    bool Open();
    template <typename T>
    T *Control(const QString &name) const
    {
        // Dereferences window_, so Open must have succeeded before any control is asked for.
        return MainWindowFixture::Control<T>(*window_, name);
    }
    QStringList Entries() const;
    // Types into the search box and waits for the pause in typing to search it.
    void Type(const QString &text);
    void WaitForSearch();
    void ClickRow(int row);

    // Declared before window_ so that, members being destroyed in reverse order, the window goes
    // before the folder it works in.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<frmHelpQEN> window_;
    // Numbers of the three stored problems, set anew by init: paper_ is 1, printer_ is 2 and
    // chart_ is 3. Some expected entries spell these out as [1], [2] and [3].
    int printer_ = 0;
    int paper_ = 0;
    int chart_ = 0;
};

void TestSearchBox::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
}

void TestSearchBox::init()
{
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    auto db = dir_->Open();
    // The order of these calls fixes the numbers that other tests write out: Word becomes
    // application 1, Excel 2 and Leeg 3.
    const int word = AddApplication(*db, QStringLiteral("Word"));
    const int excel = AddApplication(*db, QStringLiteral("Excel"));
    AddApplication(*db, QStringLiteral("Leeg"));
    // Holds "printer" in its description and not in its title, so it ranks below the two title
    // hits. The FONT tag in the solution is there to show that words inside tags are not found.
    paper_ = AddProblem(*db, word, QStringLiteral("Papier loopt vast"), QStringLiteral("in de printer"),
                        QStringLiteral("<FONT COLOR=red>Lade</FONT> eruit"));
    // The accent is stored as an HTML reference, so a search for "CAFÉ" succeeds only if the
    // reference is decoded and case is ignored.
    printer_ = AddProblem(*db, word, QStringLiteral("Printer staat uit"), QStringLiteral("Caf&eacute; printer"),
                          QStringLiteral("aanzetten"));
    chart_ = AddProblem(*db, excel, QStringLiteral("Grafiek naar printer"), QStringLiteral("g"), QStringLiteral("h"));
}

void TestSearchBox::cleanup()
{
    // The window works on the knowledge base in this folder, so it has to go first; then the
    // folder can be removed.
    window_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

bool TestSearchBox::Open()
{
    return MainWindowFixture::Open(window_, dir_->Path());
}

QStringList TestSearchBox::Entries() const
{
    return MainWindowFixture::Entries(*window_);
}

// Adds the text to what the box already holds: setFocus without a reason selects nothing in a
// QLineEdit. A test that wants a new search clears the box first, while one that narrows a search
// types on, such as " 500" after "kolom".
void TestSearchBox::Type(const QString &text)
{
    auto *box = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    box->setFocus();
    QTest::keyClicks(box, text);
    WaitForSearch();
}

void TestSearchBox::WaitForSearch()
{
    // Polls while running the event loop, which the pause timer needs in order to fire; a plain
    // check here would still find the search pending.
    QTRY_VERIFY(!Control<SearchBox>(QStringLiteral("txtZoeken"))->Pending());
}

// The row must exist and be in view, since the click goes to the middle of its rectangle. That
// rectangle is in viewport coordinates, hence the click on the viewport and not on the list
// itself.
void TestSearchBox::ClickRow(int row)
{
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

void TestSearchBox::typingListsTheHitsOfEveryApplication_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    const QString printer = QStringLiteral("Printer staat uit \u2014 Word [2]");
    const QString chart = QStringLiteral("Grafiek naar printer \u2014 Excel [3]");
    const QString paper = QStringLiteral("Papier loopt vast \u2014 Word [1]");
    // The first two hold the word in their titles and come before the one that has it in its
    // description.
    QTest::newRow("title hits first") << "printer" << QStringList{printer, chart, paper};
    QTest::newRow("while typing") << "pri" << QStringList{printer, chart, paper};
    // Both words must occur, though not in the same field: "Papier" is in the title and "printer"
    // in the description.
    QTest::newRow("two words") << "printer PAPIER" << QStringList{paper};
    QTest::newRow("reference and accent") << "CAFÉ" << QStringList{printer};
    QTest::newRow("tag words are not found") << "font" << QStringList{};
    // Quotes, brackets, star and dash are dropped and the words printer and uit remain. Problem 1
    // also holds "printer", but its "eruit" merely ends in "uit", so it is no hit: words match
    // from their beginning.
    QTest::newRow("query syntax is text") << "\"printer\" (uit* -" << QStringList{printer};
    // Taken as four plain words that must all occur. Read as an operator, OR would have let
    // "printer" alone bring hits.
    QTest::newRow("NEAR OR AND") << "printer OR NEAR AND" << QStringList{};
    QTest::newRow("nothing matches") << "scanner" << QStringList{};
}

void TestSearchBox::typingListsTheHitsOfEveryApplication()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);
    QVERIFY(Open());
    Type(typed);
    QCOMPARE(Entries(), entries);
    // Listing hits chooses none of them, so the problem on show stays until the user picks a hit.
    QCOMPARE(Control<QListWidget>(QStringLiteral("List1"))->currentRow(), -1);
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestSearchBox::choosingAHitOpensItAsBrowsingDoes()
{
    QVERIFY(Open());
    Type(QStringLiteral("grafiek"));
    QCOMPARE(Entries().size(), 1);
    ClickRow(0);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(chart_));
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("Excel"));
    // The title field leaves out the application, which the hit list puts after a dash; for
    // problem 3 it reads "Grafiek naar printer [3]".
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_1"))->text(), QStringLiteral("Grafiek naar printer [%1]").arg(chart_));
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->toPlainText(), QStringLiteral("g"));
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->toPlainText(), QStringLiteral("h"));
    // The hits stay listed while the problem is edited and saved, as a problem list does.
    QCOMPARE(Entries().size(), 1);

    // Saved as the shown problem, and found by its new words at once.
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setFocus();
    // Moves the cursor to the end of the text, so the typed word follows the stored "h" and gives
    // "h herstel".
    QTest::keyClick(solution, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(solution, QStringLiteral(" herstel"));
    QTest::keyClick(window_.get(), Qt::Key_B, Qt::AltModifier);
    // Reads the stored row itself and not the window, and polls until the save has reached it.
    QTRY_COMPARE(KbFixture::Scalar(window_->DbHelp(), QStringLiteral("SELECT Oplossing FROM Probleem WHERE ProbleemID = ?"),
                                   {chart_}).toString(),
                 QStringLiteral("h herstel"));
    // Still three rows: the save changed the opened problem and did not add a new one.
    QCOMPARE(KbFixture::Scalar(window_->DbHelp(), QStringLiteral("SELECT count(*) FROM Probleem")).toInt(), 3);
    auto *box = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    // Without this, Type would add to "grafiek" and search for "grafiekherstel".
    box->clear();
    Type(QStringLiteral("herstel"));
    QCOMPARE(Entries(), QStringList{QStringLiteral("Grafiek naar printer \u2014 Excel [%1]").arg(chart_)});
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestSearchBox::downOrEnterGoesToTheFirstHit_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

// From the box the keyboard reaches the hits without the mouse.
void TestSearchBox::downOrEnterGoesToTheFirstHit()
{
    QFETCH(int, key);
    QVERIFY(Open());
    Type(QStringLiteral("printer"));
    QCOMPARE(Entries().size(), 3);
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    QTest::keyClick(Control<QLineEdit>(QStringLiteral("txtZoeken")), Qt::Key(key));
    // The first hit belongs to Word and the second to Excel, so the application field tells which
    // of the two is open.
    QTRY_COMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("Word"));
    QCOMPARE(list->currentRow(), 0);
    // The focus must have moved to the list, so that the next Down goes on to row 1 as it would
    // for a user.
    QVERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("Excel"));
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestSearchBox::returningGivesTheListsBackAsTheyWere_data()
{
    QTest::addColumn<bool>("inProblemList");
    QTest::addColumn<bool>("byEscape");  // else by emptying the box
    QTest::newRow("applications, Escape") << false << true;
    QTest::newRow("applications, emptied") << false << false;
    QTest::newRow("problems, Escape") << true << true;
    QTest::newRow("problems, emptied") << true << false;
}

void TestSearchBox::returningGivesTheListsBackAsTheyWere()
{
    QFETCH(bool, inProblemList);
    QFETCH(bool, byEscape);
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    if (inProblemList) {
        // Applications are listed by name as Excel, Leeg, Word, so Word is row 2.
        ClickRow(2);  // Word
        QTRY_COMPARE(list->count(), 2);
        // Row 1 of Word's problems is "Printer staat uit"; row 0, "Papier loopt vast", is kept for
        // the click after the return.
        ClickRow(1);
        QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printer_));
    }
    // Taken before the search starts, as the state that ending it must bring back: the entries,
    // the chosen row and the opened title.
    const QStringList before = Entries();
    const int rowBefore = list->currentRow();
    const QString titleBefore = Control<QLineEdit>(QStringLiteral("Text1_1"))->text();

    Type(QStringLiteral("grafiek"));
    QCOMPARE(Entries().size(), 1);
    if (byEscape) {
        // Goes to whichever control has the focus, which after Type is the search box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        auto *box = Control<QLineEdit>(QStringLiteral("txtZoeken"));
        // Seven presses, one for each letter of "grafiek", empty the box.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
    }
    // Compared without waiting: emptying the box or pressing Escape gives the list back at once,
    // not after the pause that a search waits for.
    QCOMPARE(Entries(), before);
    QCOMPARE(list->currentRow(), rowBefore);
    QCOMPARE(Control<QLineEdit>(QStringLiteral("txtZoeken"))->text(), QString());
    QTest::qWait(20);  // nothing is chosen anew by giving the list back
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_1"))->text(), titleBefore);

    // Browsing goes on where it was.
    if (inProblemList) {
        // The list must be connected to the right problems again, not just show their texts: row 0
        // has to open problem 1 and leave the list as it is.
        ClickRow(0);
        QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(paper_));
        QCOMPARE(Entries(), before);
    } else {
        ClickRow(0);  // Excel
        QTRY_COMPARE(Entries(), QStringList{QStringLiteral("Grafiek naar printer [%1]").arg(chart_)});
    }
    // Escape with no search does nothing to the lists.
    const QStringList now = Entries();
    // The search has already ended, so this Escape has nothing to give back and must not leave the
    // list the click has just opened.
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(Entries(), now);
}

void TestSearchBox::lijstEndsTheSearch()
{
    QVERIFY(Open());
    Type(QStringLiteral("printer"));
    QCOMPARE(Entries().size(), 3);
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_0")), Qt::LeftButton);
    // Leads to the applications and not to the hits, and empties the box, so that no search text
    // stands above a list it did not make.
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "Word"}));
    QCOMPARE(Control<QLineEdit>(QStringLiteral("txtZoeken"))->text(), QString());
    // Row 0 is an application again: the click lists Excel's one problem, where before the button
    // it would have opened a hit.
    ClickRow(0);
    QTRY_COMPARE(Entries(), QStringList{QStringLiteral("Grafiek naar printer [%1]").arg(chart_)});
}

void TestSearchBox::accessKeyReachesTheBox()
{
    QVERIFY(Open());
    auto *label = Control<QLabel>(QStringLiteral("lblZoeken"));
    QCOMPARE(label->text(), QStringLiteral("&Zoeken"));
    // No other control answers the same key.
    for (QWidget *control : window_->findChildren<QWidget *>()) {
        QString text;
        if (auto *button = qobject_cast<QPushButton *>(control))
            text = button->text();
        else if (auto *other = qobject_cast<QLabel *>(control); other && other != label)
            text = other->text();
        QVERIFY2(!text.contains(QStringLiteral("&Z"), Qt::CaseInsensitive), qPrintable(text));
    }
    auto *box = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    QVERIFY(box->isVisible());
    // Starts from a text field, where a key that is not taken as an access key could end up as
    // typed text.
    Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->toPlainText(), QString());  // Alt+Z typed nothing
}

void TestSearchBox::rowsWrittenByAnotherProgramAreFoundAfterStart()
{
    QProcess shell;
    // The -bail option makes the shell stop with a failing exit code at the first SQL error, so
    // the exit code check below covers all three statements. The shell has to be on the search
    // path.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), dir_->KnowledgeBasePath()});
    QVERIFY(shell.waitForStarted());
    // Run before the window opens. The changes go past the program and the index table is dropped
    // as well, so the searches below succeed only if the start builds the index again from the
    // rows.
    shell.write("INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking) VALUES (2, 'Draaitabel', 'draaitabel ververst niet');\n"
                "UPDATE Probleem SET Oplossing = 'toner' WHERE ProbleemID = 1;\n"
                "DROP TABLE ZoekIndex;\n");
    // Ends the shell's input; without it the shell would wait for more statements and never
    // finish.
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);

    QVERIFY(Open());
    Type(QStringLiteral("draaitabel"));
    // Number 4, because init stored three problems, and Excel, because the row was given
    // application 2.
    QCOMPARE(Entries(), QStringList{QStringLiteral("Draaitabel \u2014 Excel [4]")});
    Control<QLineEdit>(QStringLiteral("txtZoeken"))->clear();
    Type(QStringLiteral("toner"));
    QCOMPARE(Entries(), QStringList{QStringLiteral("Papier loopt vast \u2014 Word [1]")});
}

void TestSearchBox::longEntriesKeepTheirScrollRange()
{
    {
        // The inner block closes this connection before the window opens the same knowledge base.
        auto db = dir_->Open();
        // One transaction for all 301 rows, so that they are not committed one by one.
        db->BeginTrans();
        for (int i = 0; i < 300; ++i)
            AddProblem(*db, 1, QStringLiteral("Kort %1").arg(i, 3, 10, QLatin1Char('0')));
        // In the middle of the list, neither first nor last.
        AddProblem(*db, 1, QStringLiteral("Kort 1 zeer lang: ") + QStringLiteral("printer ").repeated(40));
        db->CommitTrans();
    }
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    ClickRow(2);  // Word
    // 300 short entries, the long one and Word's two from init.
    QTRY_COMPARE(list->count(), 303);
    // The first pass measures the problem list and ends by searching; the second measures the list
    // of hits in the same way.
    for (int pass = 0; pass < 2; ++pass) {
        // The longest entry can be scrolled to its end.
        int needed = 0;
        for (int row = 0; row < list->count(); ++row)
            needed = std::max(needed, list->fontMetrics().horizontalAdvance(list->item(row)->text()));
        QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
        // The furthest point that can be seen is the scroll maximum plus the width of the
        // viewport. With a maximum of 900 and a viewport of 200, for example, entries up to 1100
        // pixels wide can be read to their end.
        QTRY_VERIFY2(list->horizontalScrollBar()->maximum() + list->viewport()->width() >= needed,
                 qPrintable(QStringLiteral("pass %4: %1 + %2 < %3")
                                .arg(list->horizontalScrollBar()->maximum())
                                .arg(list->viewport()->width())
                                .arg(needed).arg(pass)));
        // Every entry is one line high, as before.
        QCOMPARE(list->visualItemRect(list->item(1)).height(), list->visualItemRect(list->item(0)).height());
        QVERIFY(list->visualItemRect(list->item(0)).height() < 2 * list->fontMetrics().height());
        // The same for search hits.
        if (pass == 0) {
            Type(QStringLiteral("printer"));
            // The three problems from init and the long entry, which also holds "printer".
            QCOMPARE(list->count(), 4);
        }
    }
}

void TestSearchBox::manyHitsListTheBestAndSaySo()
{
    {
        auto db = dir_->Open();
        db->BeginTrans();
        // Twenty more than the list takes, so the limit is certain to be reached. Descriptions
        // repeat the word one to seven times: i = 6 gives 1 + 6 = 7, and so do 13, 20 and so on.
        for (int i = 0; i < SearchBox::kListedHits + 20; ++i)
            AddProblem(*db, 2, QStringLiteral("Kolom %1").arg(i), QStringLiteral("kolom ").repeated(1 + i % 7));
        db->CommitTrans();
    }
    QVERIFY(Open());
    auto *status = Control<QLabel>(QStringLiteral("Label3"));
    Type(QStringLiteral("kolom"));
    QCOMPARE(Entries().size(), int(SearchBox::kListedHits));
    QCOMPARE(status->text(), QStringLiteral("Alleen de beste %1 gevonden problemen staan in de lijst.").arg(SearchBox::kListedHits));
    // The best are the ones listed: the most occurrences first among equal titles.
    QVERIFY2(Entries().first().startsWith(QStringLiteral("Kolom 6 ")), qPrintable(Entries().first()));
    // Makes the text "kolom 500", which matches a single title. That title exists only while
    // kListedHits is at least 481, as the numbers run to kListedHits + 19.
    Type(QStringLiteral(" 500"));
    QCOMPARE(Entries().size(), 1);
    // With a single hit nothing is left out, so the line about the best hits must go.
    QCOMPARE(status->text(), QString());
    // Takes off the four characters of " 500" and leaves "kolom", which goes over the limit again.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(Control<QLineEdit>(QStringLiteral("txtZoeken")), Qt::Key_Backspace);
    WaitForSearch();
    QCOMPARE(Entries().size(), int(SearchBox::kListedHits));
    QVERIFY(!status->text().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "Word"}));
    QCOMPARE(status->text(), QString());
}

void TestSearchBox::openingAHitAsksBeforeTypedTextsGo_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Annuleren") << "Annuleren";
    QTest::newRow("Nee") << "Nee";
    QTest::newRow("Ja") << "Ja";
}

void TestSearchBox::openingAHitAsksBeforeTypedTextsGo()
{
    QFETCH(QString, answer);
    QVERIFY(Open());
    Type(QStringLiteral("grafiek"));
    ClickRow(0);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(chart_));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setFocus();
    QTest::keyClick(solution, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(solution, QStringLiteral(" getypt"));
    // Also empties the record, so that what is counted further on comes from the new search and
    // the click alone.
    QVERIFY(MsgBox::TakeShown().isEmpty());

    auto *box = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    box->clear();
    Type(QStringLiteral("papier"));
    const QStringList hits = Entries();
    QCOMPARE(hits, QStringList{QStringLiteral("Papier loopt vast \u2014 Word [%1]").arg(paper_)});
    // Queued before the click, since the question may be asked while the click is still being
    // handled.
    MsgBox::QueueAnswer(answer);
    ClickRow(0);
    QList<MsgBox::Shown> asked;
    // The condition is evaluated many times and TakeShown hands over what it has recorded, so the
    // results are gathered in asked; otherwise a later evaluation could lose the question.
    QTRY_VERIFY((asked += MsgBox::TakeShown(), !asked.isEmpty()));
    // Exactly one since the record was last emptied, so changing the search did not ask; opening
    // the hit did.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, QStringLiteral("Wijzigingen bewaren?"));
    auto *label2 = Control<QLabel>(QStringLiteral("Label2"));
    // Reads the problem that was edited, not the one being opened: with Ja the typed text must be
    // stored under chart_, although the window goes on to paper_.
    const QString stored = KbFixture::Scalar(window_->DbHelp(), QStringLiteral("SELECT Oplossing FROM Probleem WHERE ProbleemID = ?"),
                                             {chart_}).toString();
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    if (answer == QLatin1String("Annuleren")) {
        // Gives anything queued by the click time to run, so that a late opening of the hit would
        // show up in the checks below.
        QTest::qWait(20);  // nothing more happens
        QCOMPARE(label2->text(), QString::number(chart_));
        QCOMPARE(solution->toPlainText(), QStringLiteral("h getypt"));
        // The refused hit must not stay chosen, since the window still shows the other problem.
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(stored, QStringLiteral("h"));
    } else {
        QTRY_COMPARE(label2->text(), QString::number(paper_));
        QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("Word"));
        QCOMPARE(stored, answer == QLatin1String("Ja") ? QStringLiteral("h getypt") : QStringLiteral("h"));
    }
    QCOMPARE(Entries(), hits);
}

void TestSearchBox::editActionsFollowTheHits()
{
    QVERIFY(Open());
    ClickRow(2);  // Word
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    QTRY_COMPARE(list->count(), 2);
    ClickRow(0);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(paper_));
    // The buttons usable with one of Word's problems open, kept to be compared after the search;
    // those whose names begin with Command are left out.
    QList<QPushButton *> enabledBefore;
    for (QPushButton *button : window_->findChildren<QPushButton *>())
        if (button->isEnabled() && !button->objectName().startsWith(QLatin1String("Command")))
            enabledBefore << button;
    QVERIFY(!enabledBefore.isEmpty());

    Type(QStringLiteral("printer"));
    // A hit is a problem like those of the problem list; the listed application is not what
    // the list shows while it shows hits.
    QVERIFY(!Control<QPushButton>(QStringLiteral("RemoveProblem"))->isEnabled());
    ClickRow(0);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printer_));
    QVERIFY(Control<QPushButton>(QStringLiteral("RemoveProblem"))->isEnabled());
    QVERIFY(Control<QPushButton>(QStringLiteral("MoveProblem"))->isEnabled());
    // The hits come from several applications, so the actions on an application stay off even with
    // a hit open.
    QVERIFY(!Control<QPushButton>(QStringLiteral("RemoveApplication"))->isEnabled());
    QVERIFY(!Control<QPushButton>(QStringLiteral("RenameApplication"))->isEnabled());

    // Given back with nothing chosen, since a hit was opened: the actions on the
    // application are back, those on a problem wait until one is chosen.
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(Entries().size(), 2);
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(Control<QPushButton>(QStringLiteral("RenameApplication"))->isEnabled());
    QVERIFY(!Control<QPushButton>(QStringLiteral("RemoveProblem"))->isEnabled());
    // Choosing a problem of the application brings back the full set of buttons from before the
    // search.
    ClickRow(1);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printer_));
    for (QPushButton *button : enabledBefore)
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
}

void TestSearchBox::typedTextIsSearchedOnAPauseOrOnEnter_data()
{
    QTest::addColumn<int>("key");  // 0: none, the pause searches
    QTest::newRow("pause") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Down") << int(Qt::Key_Down);
}

// Keys typed come through at once; the search waits for the pause, or for Enter or Down.
void TestSearchBox::typedTextIsSearchedOnAPauseOrOnEnter()
{
    QFETCH(int, key);
    QVERIFY(Open());
    const QStringList applications = Entries();
    auto *box = Control<SearchBox>(QStringLiteral("txtZoeken"));
    box->setFocus();
    // Connected before the typing, so a search run too early would be counted too.
    QSignalSpy listed(box, &SearchBox::Listed);
    QTest::keyClicks(box, QStringLiteral("printer"));
    QCOMPARE(box->text(), QStringLiteral("printer"));
    QVERIFY(box->Pending());
    // Rests on the seven keys arriving within the pause, so the applications are still listed.
    QCOMPARE(Entries(), applications);
    const QStringList hits{QStringLiteral("Printer staat uit \u2014 Word [2]"), QStringLiteral("Grafiek naar printer \u2014 Excel [3]"),
                           QStringLiteral("Papier loopt vast \u2014 Word [1]")};
    if (key == 0) {
        QTRY_COMPARE(listed.count(), 1);
        QCOMPARE(Entries(), hits);
        QCOMPARE(Control<QListWidget>(QStringLiteral("List1"))->currentRow(), -1);
    } else {
        QTest::keyClick(box, Qt::Key(key));
        // Checked without waiting: Enter and Down run the search while the key is being handled,
        // and also choose the first hit, where the pause chooses none.
        QCOMPARE(listed.count(), 1);
        QCOMPARE(Entries(), hits);
        QCOMPARE(Control<QListWidget>(QStringLiteral("List1"))->currentRow(), 0);
    }
    QVERIFY(!box->Pending());
    // One search for the whole word, not one a letter.
    QTest::qWait(2 * SearchBox::kPauseMs);
    QCOMPARE(listed.count(), 1);
    // Escape while the search still waits leaves nothing to search afterwards.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_S);
    QVERIFY(box->Pending());
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->Pending());
    QCOMPARE(Entries(), applications);
    // Outlasts the cancelled pause: a timer still running would replace the applications with
    // hits.
    QTest::qWait(2 * SearchBox::kPauseMs);
    QCOMPARE(Entries(), applications);
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

// Supplies a main that runs the slots above. The moc output is included below because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_MAIN(TestSearchBox)
#include "tst_searchbox.moc"
