// "Wijzigingen bewaren?" driven through the real main window over a real knowledge base:
// when it is asked, what each answer does, and that nothing is asked when nothing was typed.
#include "app/frmHelpQEN.h"
#include "platform/clock/DateForms.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace KbFixture;

// Works the window as a user would, by clicks and keys on controls found by object name, and
// judges the outcome in three places: the controls, the boxes MsgBox recorded and the solution
// stored on disk. init() fills a new program directory before any window exists, and each test
// then opens its own window on it. An answer has to be queued before the event that raises the
// question. The table-driven test covers every way of leaving a shown problem; the others cover
// texts typed with no problem shown, the direct call, and search hits.
class TestUnsavedChanges : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leavingAShownProblem_data();
    void leavingAShownProblem();
    void choosingAnApplicationKeepsTypedTexts();
    void searchResultsAskThroughOneCall();
    void openingASearchHitAsks_data();
    void openingASearchHitAsks();

private:
    // Called by each test under QVERIFY, so a window that fails to open ends that test before a
    // control is looked up in it.
    bool Open();
    // Dereferences window_, so Open() has to have succeeded first.
    template <typename T>
    T *Control(const QString &name) const
    {
        return MainWindowFixture::Control<T>(*window_, name);
    }
    QStringList Entries() const;
    void Choose(const QString &entry);
    QString StoredSolution(int id);

    // Declared before window_, so that even without cleanup() the window would be destroyed before
    // the directory it works in.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<frmHelpQEN> window_;
    // Ids handed out by init(). The list shows a problem as "title [id]" and Label2 shows the bare
    // id, so the expected texts are built from these.
    int printing_ = 0;
    int saving_ = 0;
};

void TestUnsavedChanges::initTestCase()
{
    // The question box is later expected to carry this same name as its title.
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    // Pins the date forms to Dutch, whatever locale the test machine runs under.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
}

void TestUnsavedChanges::init()
{
    // Has to be on before a window can raise a box, since a test has nobody to click one away.
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    auto db = dir_->Open();
    // Added before Excel, while the list is expected to read "Excel", "word": the check after
    // Lijst thus tells name order from order of entry.
    const int word = AddApplication(*db, QStringLiteral("word"));
    AddApplication(*db, QStringLiteral("Excel"));
    // The two solutions differ, so the text alone shows which problem is on screen. The
    // elaboration holds \r\n where a QPlainTextEdit hands back \n, so the "nothing typed" rows
    // also show that this difference doesn't count as a change.
    printing_ = AddProblem(*db, word, QStringLiteral("afdrukken"), QStringLiteral("Regel 1\r\nRegel 2"),
                           QStringLiteral("Printer aan"));
    saving_ = AddProblem(*db, word, QStringLiteral("opslaan"), QString(), QStringLiteral("Schijf vrij"));
}

void TestUnsavedChanges::cleanup()
{
    // The window goes first, because its files live in the directory that is removed next.
    window_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

bool TestUnsavedChanges::Open()
{
    return MainWindowFixture::Open(window_, dir_->Path());
}

QStringList TestUnsavedChanges::Entries() const
{
    return MainWindowFixture::Entries(*window_);
}

void TestUnsavedChanges::Choose(const QString &entry)
{
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
    // Exactly one row may match. With none, found.first() below would have no item to take; with
    // two, the click could land on the wrong one.
    QVERIFY2(found.size() == 1, qPrintable(entry));
    // visualItemRect() gives viewport coordinates, so the click is sent to the viewport and not to
    // the list widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
}

// Reads through a connection of its own, so it sees what was really stored and nothing that is
// merely on screen.
QString TestUnsavedChanges::StoredSolution(int id)
{
    auto db = dir_->Open();
    return Scalar(*db, QStringLiteral("SELECT Oplossing FROM Probleem WHERE ProbleemID = ?"), {id}).toString();
}

void TestUnsavedChanges::leavingAShownProblem_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("action");
    // Empty means that no answer is queued: either no question is expected, or the box is closed
    // without a choice.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    // False means the window must stay exactly as it was before the action.
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("stored");  // the shown problem's solution afterwards

    const QString original = QStringLiteral("Printer aan");
    const QString typed = QStringLiteral("Printer aan en papier erin");
    QTest::newRow("nothing typed, another problem") << "none" << "mouse" << "" << false << true << original;
    QTest::newRow("nothing typed, Lijst") << "none" << "lijst" << "" << false << true << original;
    QTest::newRow("nothing typed, close") << "none" << "close" << "" << false << true << original;
    QTest::newRow("typed, another problem, Nee") << "typed" << "mouse" << "Nee" << true << true << original;
    QTest::newRow("typed, another problem, Ja") << "typed" << "mouse" << "Ja" << true << true << typed;
    // Annuleren stores nothing and stays; Nee also stores nothing but goes on. Only the goesOn
    // column tells the two apart, as the stored text is the original in both.
    QTest::newRow("typed, another problem, Annuleren") << "typed" << "mouse" << "Annuleren" << true << false << original;
    QTest::newRow("typed, arrow key, Annuleren") << "typed" << "key" << "Annuleren" << true << false << original;
    QTest::newRow("typed, arrow key, Ja") << "typed" << "key" << "Ja" << true << true << typed;
    QTest::newRow("typed, Lijst, Annuleren") << "typed" << "lijst" << "Annuleren" << true << false << original;
    QTest::newRow("typed, Lijst, Nee") << "typed" << "lijst" << "Nee" << true << true << original;
    QTest::newRow("typed, close, Annuleren") << "typed" << "close" << "Annuleren" << true << false << original;
    QTest::newRow("typed, close, Ja") << "typed" << "close" << "Ja" << true << true << typed;
    // Closing the box counts as Annuleren, not as Nee, so typed text is not lost by dismissing the
    // question.
    QTest::newRow("typed, close box closed, no answer") << "typed" << "close" << "" << true << false << original;
    // What counts is whether the texts differ from those loaded, not whether a key was pressed.
    QTest::newRow("typed and typed back") << "typedBack" << "mouse" << "" << false << true << original;
    QTest::newRow("markup inserted, Lijst, Nee") << "markup" << "lijst" << "Nee" << true << true << original;
    // After a save the stored text is the new point of comparison, so leaving asks nothing.
    QTest::newRow("saved with Bewaar, another problem") << "saved" << "mouse" << "" << false << true << typed;
    // A failed save must hold the user back just as Annuleren does, or the text would be lost
    // after a Ja.
    QTest::newRow("Ja but the save is refused") << "noApplication" << "mouse" << "Ja" << true << false << original;
}

void TestUnsavedChanges::leavingAShownProblem()
{
    QFETCH(QString, edit);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, goesOn);
    QFETCH(QString, stored);
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    auto *name = Control<QLineEdit>(QStringLiteral("Text1_0"));
    auto *title = Control<QLineEdit>(QStringLiteral("Text1_1"));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    auto *label2 = Control<QLabel>(QStringLiteral("Label2"));
    const QString printingEntry = QStringLiteral("afdrukken [%1]").arg(printing_);
    const QString savingEntry = QStringLiteral("opslaan [%1]").arg(saving_);
    Choose(QStringLiteral("word"));
    QTRY_COMPARE(Entries(), (QStringList{printingEntry, savingEntry}));
    Choose(printingEntry);
    // Label2 shows the id once the problem is loaded. Typing before that could be overwritten by
    // the texts still to come.
    QTRY_COMPARE(label2->text(), QString::number(printing_));

    solution->setFocus();
    // Moves the caret to the end, so that the typed words follow "Printer aan" and give exactly
    // the text in the stored column.
    QTest::keyClick(solution, Qt::Key_End, Qt::ControlModifier);
    if (edit == QLatin1String("typed") || edit == QLatin1String("saved") || edit == QLatin1String("noApplication"))
        QTest::keyClicks(solution, QStringLiteral(" en papier erin"));
    if (edit == QLatin1String("typedBack")) {
        QTest::keyClicks(solution, QStringLiteral("xy"));
        QTest::keyClick(solution, Qt::Key_Backspace);
        QTest::keyClick(solution, Qt::Key_Backspace);
    }
    if (edit == QLatin1String("markup"))
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command2_3")), Qt::LeftButton);
    if (edit == QLatin1String("saved"))
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
    // The solution was typed in above; emptying the application name as well leaves a changed
    // problem that can't be saved.
    if (edit == QLatin1String("noApplication")) {
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
    }
    // Taken after the edit and before the action: rows that stay are compared with these, typed
    // text included.
    const QString shownSolution = solution->toPlainText();
    const QString shownName = name->text();
    // Drops boxes raised while preparing, such as by Bewaar, so that the count below covers the
    // action alone.
    MsgBox::TakeShown();

    // Rows that expect no question have an empty answer, so none is left in the queue for a later
    // box.
    if (!answer.isEmpty())
        MsgBox::QueueAnswer(answer);
    if (action == QLatin1String("mouse")) {
        Choose(savingEntry);
    } else if (action == QLatin1String("key")) {
        list->setFocus();
        // The current row is 0, the shown problem, so one step down lands on the other problem in
        // row 1.
        QTest::keyClick(list, Qt::Key_Down);
    } else if (action == QLatin1String("lijst")) {
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_0")), Qt::LeftButton);
    } else {
        window_->close();
    }
    // Whatever the choice set going is over once the events are.
    QTest::qWait(50);

    // Read after a fixed wait instead of a QTRY: rows that stay have to show that nothing changes
    // later either, and there is no new state to wait for.
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    if (asked) {
        // Guards shown[0] below, which needs at least one box.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].text, QStringLiteral("Wijzigingen bewaren?"));
        QCOMPARE(shown[0].title, QStringLiteral("helpqen"));
        QCOMPARE(shown[0].buttons, (QStringList{"Ja", "Nee", "Annuleren"}));
        // A refused save says why, and only then.
        QCOMPARE(shown.size(), edit == QLatin1String("noApplication") ? 2 : 1);
    } else {
        QCOMPARE(shown.size(), 0);
    }

    if (goesOn) {
        if (action == QLatin1String("mouse") || action == QLatin1String("key")) {
            QCOMPARE(title->text(), savingEntry);
            QCOMPARE(solution->toPlainText(), QStringLiteral("Schijf vrij"));
            QCOMPARE(label2->text(), QString::number(saving_));
            QCOMPARE(list->currentRow(), 1);
        } else if (action == QLatin1String("lijst")) {
            // Lijst goes back from the problems of "word" to the applications and empties the
            // texts.
            QCOMPARE(Entries(), (QStringList{"Excel", "word"}));
            QCOMPARE(solution->toPlainText(), QString());
        } else {
            QVERIFY(!window_->isVisible());
        }
    } else {
        // Everything as it was, the list's choice included.
        QCOMPARE(title->text(), printingEntry);
        // Still the typed text, not the stored one: staying must not reload the problem.
        QCOMPARE(solution->toPlainText(), shownSolution);
        QCOMPARE(name->text(), shownName);
        QCOMPARE(label2->text(), QString::number(printing_));
        QCOMPARE(Entries(), (QStringList{printingEntry, savingEntry}));
        // The click or key had already moved the list to row 1, so staying means putting it back.
        // Current row and selection are separate in Qt, and either could be left behind, hence
        // both are checked.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->text(), printingEntry);
        QVERIFY(window_->isVisible());
    }
    QCOMPARE(StoredSolution(printing_), stored);
    // The other problem is never edited. A save that ran after the switch would put the typed text
    // here.
    QCOMPARE(StoredSolution(saving_), QStringLiteral("Schijf vrij"));
}

// Texts typed with no problem shown: choosing an application only fills the list, choosing a
// problem replaces the texts, and only the second may ask.
void TestUnsavedChanges::choosingAnApplicationKeepsTypedTexts()
{
    QVERIFY(Open());
    auto *title = Control<QLineEdit>(QStringLiteral("Text1_1"));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Nieuw probleem"));
    solution->setFocus();
    QTest::keyClicks(solution, QStringLiteral("Zo los je het op"));
    // Choosing the application to save under replaces nothing that was typed.
    Choose(QStringLiteral("word"));
    QTRY_COMPARE(Entries(), (QStringList{QStringLiteral("afdrukken [%1]").arg(printing_),
                                         QStringLiteral("opslaan [%1]").arg(saving_)}));
    // Checked once the problems are listed, so a question raised by the choice of "word" would
    // have been recorded by now.
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    QCOMPARE(title->text(), QStringLiteral("Nieuw probleem"));

    // Choosing a problem would replace them: asked, and Ja stores them as a new problem first.
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    Choose(QStringLiteral("opslaan [%1]").arg(saving_));
    // The title changes only after the save and the load, so the new problem can be looked up
    // below.
    QTRY_COMPARE(title->text(), QStringLiteral("opslaan [%1]").arg(saving_));
    QCOMPARE(MsgBox::TakeShown().size(), 1);
    auto db = dir_->Open();
    // Looked up by title, as the test isn't told the id the new problem got.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Oplossing FROM Probleem WHERE Probleem = 'Nieuw probleem'")).toString(),
             QStringLiteral("Zo los je het op"));
}

// Calls the question directly: true means the caller may replace the texts, false that it must
// leave them. With nothing typed it is true without a box.
void TestUnsavedChanges::searchResultsAskThroughOneCall()
{
    QVERIFY(Open());
    QVERIFY(window_->ConfirmLeavingProblem());
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->setFocus();
    QTest::keyClicks(Control<QPlainTextEdit>(QStringLiteral("Text1_2")), QStringLiteral("iets"));
    MsgBox::QueueAnswer(QStringLiteral("Annuleren"));
    QVERIFY(!window_->ConfirmLeavingProblem());
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    // The earlier Annuleren settled nothing, so the same text is asked about again.
    QVERIFY(window_->ConfirmLeavingProblem());
    QCOMPARE(MsgBox::TakeShown().size(), 2);
    // Even after Nee the text still stands: the call only decides, and replacing the texts is left
    // to its caller.
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->toPlainText(), QStringLiteral("iets"));
}

void TestUnsavedChanges::openingASearchHitAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Annuleren") << "Annuleren";
    QTest::newRow("Nee") << "Nee";
}

void TestUnsavedChanges::openingASearchHitAsks()
{
    QFETCH(QString, answer);
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    Choose(QStringLiteral("word"));
    QTRY_VERIFY(Entries().contains(QStringLiteral("afdrukken [%1]").arg(printing_)));
    Choose(QStringLiteral("afdrukken [%1]").arg(printing_));
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printing_));
    solution->setFocus();
    // No Ctrl+End here: the caret is still at the start, so the result is "Eerst: Printer aan".
    QTest::keyClicks(solution, QStringLiteral("Eerst: "));

    // The one hit stands in the row the shown problem had.
    auto *search = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    search->setFocus();
    // Found in "Schijf vrij", the solution of the other problem, in spite of the capital; the
    // shown problem doesn't contain it.
    QTest::keyClicks(search, QStringLiteral("schijf"));
    QTRY_COMPARE(Entries().size(), 1);
    MsgBox::QueueAnswer(answer);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QTest::qWait(50);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    // No boxes were taken earlier in this test, so one in total also shows that typing in the
    // search field asked nothing.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Wijzigingen bewaren?"));
    if (answer == QLatin1String("Nee")) {
        QCOMPARE(solution->toPlainText(), QStringLiteral("Schijf vrij"));
        QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(saving_));
    } else {
        QCOMPARE(solution->toPlainText(), QStringLiteral("Eerst: Printer aan"));
        QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printing_));
        // The shown problem is not among the hits, so after Annuleren there is no row to go back
        // to and the list is left without a choice.
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(list->selectedItems().size(), 0);
    }
}

QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
