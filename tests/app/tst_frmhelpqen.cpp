// The main window driven as a user drives it, over a real knowledge-base file.
#include "app/MainLayout.h"
#include "app/frmHelpQEN.h"
#include "platform/clock/DateForms.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"
#include "util/Twips.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

using namespace KbFixture;

// Drives the main window with simulated keys and clicks over a knowledge-base file in a temporary
// program directory, then checks the controls, the rows in the file and the message boxes that
// came up. Before each test, and each data row, init makes a new directory and turns on queued
// answers for message boxes; cleanup destroys the window before the directory. A test that needs
// data calls Fill before Open, because the window lists the applications when it loads. Controls
// are found by object name, and the row ids that Fill stores in the fields identify the expected
// entries and rows.
class TestFrmHelpQEN : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, while init and cleanup run around every test
    // function and around every row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void startsOnAnEmptyKnowledgeBase();
    void startsOnAFilledKnowledgeBase();
    void missingKnowledgeBaseIsShownAndFails();
    void f2ReachesTheOverviewFromAnyControl_data();
    void f2ReachesTheOverviewFromAnyControl();
    void otherWindowsOpenOnceAndStayOwned();
    void deleteButtonCannotBeReached();
    void browsingWithArrowKeysAndMouse();
    void focusAloneChoosesNothing();
    void problemNoLongerStoredShowsNothing();
    void lijstReturnsToTheApplications();
    void altBSavesTheShownProblem();
    void editedTitleAsksRenameOrNew_data();
    void editedTitleAsksRenameOrNew();
    void newProblemSavedTwiceIsStoredOnce();
    void refusedSaveIsShown();
    void markupGoesIntoTheSolution_data();
    void markupGoesIntoTheSolution();
    void hyperlinkAsksForTheTarget_data();
    void hyperlinkAsksForTheTarget();
    void layoutAtTheMinimumSize();
    void closingEndsEveryWindow_data();
    void closingEndsEveryWindow();
    void feedbackReachesTheUser();
    void htmlWritesTheSite_data();
    void htmlWritesTheSite();

private:
    // Opens the window on the current program directory, shown and active.
    frmHelpQEN *Open();
    // Searches all descendants of window_ for a matching type and object name. A wrong name or a
    // wrong type ends the whole run through qFatal, so callers use the result without a null
    // check. It needs a window_, so it can only be used once Open or the test itself has made one.
    template <typename T>
    T *Control(const QString &name) const
    {
        T *control = window_->findChild<T *>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }
    // Returns the texts of List1 from top to bottom, so a comparison checks the order as well as
    // the contents.
    QStringList Entries() const;
    // Clicks the one entry with exactly this text. The entry must already be in the list, so tests
    // first wait for the list to be refilled.
    void Choose(const QString &entry);
    // Word with two problems, Excel with one, "Leeg" with none.
    void Fill();

    std::unique_ptr<TempProgramDir> dir_;
    // Declared after dir_, so it would be destroyed first even without cleanup; the window works
    // on a file inside that directory.
    std::unique_ptr<frmHelpQEN> window_;
    // Row ids as given out by the last Fill. One test object serves the whole run, so they keep
    // old values until Fill runs again; a test that uses them has to call Fill itself.
    int printing_ = 0;
    int saving_ = 0;
    int chart_ = 0;
};

void TestFrmHelpQEN::initTestCase()
{
    // Message boxes are expected to carry this name as their title, as in the missing knowledge
    // base and hyperlink tests.
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    // Fixes the locale used for dates, so the outcome does not depend on the regional settings of
    // the machine.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
}

void TestFrmHelpQEN::init()
{
    // Boxes now take their answer from QueueAnswer and are recorded for TakeShown. A real modal
    // box would hold up the run waiting for a user.
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
}

void TestFrmHelpQEN::cleanup()
{
    // The order matters: the window goes while its knowledge-base file still exists, and answering
    // is switched off last, so a box raised during destruction cannot block.
    window_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

// Returns null when loading fails or the window does not become active, which is why tests wrap
// the call in QVERIFY. The window stays in window_ in both cases and cleanup destroys it.
frmHelpQEN *TestFrmHelpQEN::Open()
{
    window_ = std::make_unique<frmHelpQEN>(dir_->Path());
    if (!window_->Load())
        return nullptr;
    window_->show();
    window_->activateWindow();
    // Keyboard focus only counts in an active window: without this wait, the hasFocus checks and
    // the access keys in the tests would depend on timing.
    if (!QTest::qWaitForWindowActive(window_.get()))
        return nullptr;
    return window_.get();
}

// Writes through its own connection, which ends with the function, so a window opened afterwards
// reads the stored rows from the file.
void TestFrmHelpQEN::Fill()
{
    auto db = dir_->Open();
    const int word = AddApplication(*db, QStringLiteral("word"));
    const int excel = AddApplication(*db, QStringLiteral("Excel"));
    AddApplication(*db, QStringLiteral("Leeg"));
    // The title has brackets of its own, to be told apart from the id the list appends, and the
    // elaboration has a CR LF line break, to be converted both on reading and on saving.
    saving_ = AddProblem(*db, word, QStringLiteral("Opslaan [x] mislukt"), QStringLiteral("Bij 'opslaan'\r\nfout"),
                         QStringLiteral("<PRE>é € ß</PRE>"));
    // Stored after "Opslaan [x] mislukt" but expected above it in the list. That order follows
    // neither the ids nor the character codes, where a capital O comes before a small a. The null
    // elaboration has to show as empty text.
    printing_ = AddProblem(*db, word, QStringLiteral("afdrukken"), QVariant(), QStringLiteral("Printer aan"));
    chart_ = AddProblem(*db, excel, QStringLiteral("Grafiek"), QStringLiteral("g"), QStringLiteral("h"));
}

QStringList TestFrmHelpQEN::Entries() const
{
    QStringList entries;
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

void TestFrmHelpQEN::Choose(const QString &entry)
{
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
    // A failing check here leaves only this helper, not the test that called it. The test is
    // marked as failed but goes on with its next line.
    QVERIFY2(found.size() == 1, qPrintable(entry));
    const QRect place = list->visualItemRect(found.first());
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself. Nothing is scrolled, so the entry has to be in the visible part.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

void TestFrmHelpQEN::startsOnAnEmptyKnowledgeBase()
{
    QVERIFY(Open());
    QCOMPARE(window_->objectName(), QStringLiteral("frmHelpQEN"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Electronische vraagbak QEN"));
    QCOMPARE(Entries(), QStringList());
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QString());
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_1"))->text(), QString());
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->toPlainText(), QString());
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->toPlainText(), QString());
    auto *label2 = Control<QLabel>(QStringLiteral("Label2"));
    QCOMPARE(label2->text(), QString());
    // The label carries the id of the shown problem as text without being visible; other tests
    // read it to learn which problem the window holds.
    QVERIFY(!label2->isVisible());
    auto *label3 = Control<QLabel>(QStringLiteral("Label3"));
    QCOMPARE(label3->text(), QString());
    QVERIFY(label3->alignment() & Qt::AlignHCenter);
    QVERIFY(label3->font().bold());

    const QStringList labels{"Applicatie", "Probleem", "Uitwerking", "Oplossing"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Control<QLabel>(QStringLiteral("Label1_%1").arg(i))->text(), labels[i]);
    // The position in this list is the number in the object name: Command1_0 is Lijst, Command1_2
    // is Bewaar and Command1_5 is Klaar. The ampersands are compared too, because the tests press
    // Alt with these letters.
    const QStringList main{"&Lijst", "&Verwijder", "&Bewaar", "&HTML", "&Instellingen", "&Klaar"};
    for (int k = 0; k < 6; ++k)
        QCOMPARE(Control<QPushButton>(QStringLiteral("Command1_%1").arg(k))->text(), main[k]);
    // Numbered in the same way, from Command2_0 for UL to Command2_6 for the hyperlink. Here the
    // access-key marks are stripped before comparing, so moving one does not fail this test.
    const QStringList markup{"<UL>", "<LI>", "<PRE>", "<STRONG>", "<I>", "<BR>", "<A HREF>"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(Control<QPushButton>(QStringLiteral("Command2_%1").arg(i))->text().remove(QLatin1Char('&')), markup[i]);

    // The constructor argument alone decides where the window looks: the log file and the
    // knowledge base must both lie in the temporary directory.
    QCOMPARE(window_->ProgramDir(), dir_->Path());
    QCOMPARE(window_->ObjAlgemeen().LogFilePath(), dir_->FilePath(QStringLiteral("helpqen.LOG")));
    QCOMPARE(window_->DbHelp().Path(), dir_->KnowledgeBasePath());
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestFrmHelpQEN::startsOnAFilledKnowledgeBase()
{
    Fill();
    QVERIFY(Open());
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "word"}));
    // No row is current after filling, so the first Down key is a real change, from -1 to row 0.
    QCOMPARE(Control<QListWidget>(QStringLiteral("List1"))->currentRow(), -1);
}

void TestFrmHelpQEN::missingKnowledgeBaseIsShownAndFails()
{
    // Replaces the directory made by init with one that lacks the knowledge base.
    dir_ = std::make_unique<TempProgramDir>(false);
    window_ = std::make_unique<frmHelpQEN>(dir_->Path());
    // Load is called directly, because a null from Open could also mean that the window failed to
    // become active.
    QVERIFY(!window_->Load());
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.contains(QStringLiteral("dezizor.mdb")), qPrintable(shown[0].text));
    QCOMPARE(shown[0].title, QStringLiteral("helpqen"));
}

void TestFrmHelpQEN::f2ReachesTheOverviewFromAnyControl_data()
{
    QTest::addColumn<QString>("control");
    // Modifiers travel as int and are turned back into Qt::KeyboardModifiers in the test. The rows
    // mix kinds of controls with modifiers, since F2 has to work whatever else is held down.
    QTest::addColumn<int>("modifiers");
    QTest::newRow("application box") << QStringLiteral("Text1_0") << int(Qt::NoModifier);
    QTest::newRow("solution box, Shift") << QStringLiteral("Text1_3") << int(Qt::ShiftModifier);
    QTest::newRow("elaboration box, Ctrl+Alt") << QStringLiteral("Text1_2") << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("list") << QStringLiteral("List1") << int(Qt::NoModifier);
    QTest::newRow("main button") << QStringLiteral("Command1_2") << int(Qt::NoModifier);
    QTest::newRow("markup button, Alt") << QStringLiteral("Command2_4") << int(Qt::AltModifier);
}

void TestFrmHelpQEN::f2ReachesTheOverviewFromAnyControl()
{
    QFETCH(QString, control);
    QFETCH(int, modifiers);
    Fill();
    QVERIFY(Open());
    // Counts requests rather than looking for a window, so a key handled twice, once by the
    // control and once by the window, would show as 2.
    QSignalSpy overview(window_.get(), &frmHelpQEN::OverviewRequested);
    auto *target = Control<QWidget>(control);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_F2, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(overview.count(), 1);
    // Other keys still reach the control.
    QTest::keyClick(target, Qt::Key_F3);
    QCOMPARE(overview.count(), 1);
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "word"}));
}

void TestFrmHelpQEN::otherWindowsOpenOnceAndStayOwned()
{
    Fill();
    QVERIFY(Open());
    // Counts visible top-level widgets by object name. Hidden ones are left out, so the result is
    // what a user would see on the screen.
    auto windowsNamed = [](const QString &name) {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                ++n;
        return n;
    };
    auto *title = Control<QLineEdit>(QStringLiteral("Text1_1"));
    title->setFocus();
    QTest::keyClick(title, Qt::Key_F2);
    QTRY_COMPARE(windowsNamed(QStringLiteral("frmLijst")), 1);
    // Found as a descendant of the main window and yet a window itself: this is the ownership
    // under test, since a Qt parent destroys its children.
    auto *overview = window_->findChild<QWidget *>(QStringLiteral("frmLijst"));
    QVERIFY(overview && overview->isWindow());
    auto *overviewList = overview->findChild<QListView *>(QStringLiteral("List1"));
    QVERIFY(overviewList);
    QCOMPARE(overviewList->model()->rowCount(), 3);
    // A second F2 must bring up the existing overview without filling it again; any refill that
    // resets the model would be counted here.
    QSignalSpy refills(overviewList->model(), &QAbstractItemModel::modelReset);
    // The overview may have taken the activation, so the main window takes it back before the
    // title box gets the next key.
    window_->activateWindow();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_F2);
    QCOMPARE(windowsNamed(QStringLiteral("frmLijst")), 1);
    QCOMPARE(refills.count(), 0);
    QCOMPARE(overviewList->model()->rowCount(), 3);

    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(windowsNamed(QStringLiteral("frmInstelling")), 1);
    auto *settings = window_->findChild<QWidget *>(QStringLiteral("frmInstelling"));
    // The search starts at the settings window, because object names repeat between windows: the
    // main window has its own Text1_3, a multi-line box.
    auto *host = settings->findChild<QLineEdit *>(QStringLiteral("Text1_3"));
    // This unsaved text is a marker. If opening the settings again rebuilt or reloaded the window,
    // the text would be gone.
    host->setText(QStringLiteral("niet bewaard"));
    window_->activateWindow();
    Control<QPushButton>(QStringLiteral("Command1_4"))->click();
    QCOMPARE(windowsNamed(QStringLiteral("frmInstelling")), 1);
    QCOMPARE(host->text(), QStringLiteral("niet bewaard"));

    // Without a connection test the button cannot be used; the window opened next has it.
    auto *test = settings->findChild<QPushButton *>(QStringLiteral("cmdTestVerbinding"));
    QVERIFY(test && !test->isEnabled());
    // The tester is handed over while the settings window already exists, and reaches it only at
    // the next click on Instellingen.
    window_->SetConnectionTester([](const ConnectionProbeInput &) { return ConnectionProbeReport{}; });
    Control<QPushButton>(QStringLiteral("Command1_4"))->click();
    // The pointer dates from before the tester was set, so this shows that the existing window was
    // updated and not replaced.
    QVERIFY(test->isEnabled());
}

void TestFrmHelpQEN::deleteButtonCannotBeReached()
{
    QVERIFY(Open());
    auto *remove = Control<QPushButton>(QStringLiteral("Command1_1"));
    QVERIFY(!remove->isEnabled());
    QSignalSpy clicked(remove, &QPushButton::clicked);
    auto *name = Control<QLineEdit>(QStringLiteral("Text1_0"));
    name->setFocus();
    // The access key of a disabled button must do nothing: no click, no focus change and no letter
    // typed into the name box.
    QTest::keyClick(name, Qt::Key_V, Qt::AltModifier);
    QTest::mouseClick(remove, Qt::LeftButton);
    // An access key clicks only after a short animation.
    QTest::qWait(200);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(name->hasFocus());
    QCOMPARE(name->text(), QString());
}

void TestFrmHelpQEN::browsingWithArrowKeysAndMouse()
{
    Fill();
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    auto *name = Control<QLineEdit>(QStringLiteral("Text1_0"));
    auto *title = Control<QLineEdit>(QStringLiteral("Text1_1"));
    auto *elaboration = Control<QPlainTextEdit>(QStringLiteral("Text1_2"));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    auto *label2 = Control<QLabel>(QStringLiteral("Label2"));
    // Typed before an application is chosen, to show that the choice fills the name box but leaves
    // the title alone.
    title->setText(QStringLiteral("blijft"));

    // The first move in the application list lists that application's problems.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE(name->text(), QStringLiteral("Excel"));
    // Polls instead of comparing once, since the list may be refilled only after the key press has
    // been handled.
    QTRY_COMPARE(Entries(), QStringList{QStringLiteral("Grafiek [%1]").arg(chart_)});
    QCOMPARE(title->text(), QStringLiteral("blijft"));

    // The typed title is given up when asked.
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_0")), Qt::LeftButton);
    // The list held one problem, so a size of 3 can only mean that the applications are back.
    QTRY_COMPARE(Entries().size(), 3);
    Choose(QStringLiteral("word"));
    // An entry is the title, a space and the id in brackets. With id 1 this reads "Opslaan [x]
    // mislukt [1]", where only the last pair of brackets is the id.
    const QString savingEntry = QStringLiteral("Opslaan [x] mislukt [%1]").arg(saving_);
    const QString printingEntry = QStringLiteral("afdrukken [%1]").arg(printing_);
    QTRY_COMPARE(Entries(), (QStringList{printingEntry, savingEntry}));
    QCOMPARE(name->text(), QStringLiteral("word"));

    // Down, Down: the first problem, then the second, each shown whole.
    list->setFocus();
    // Refilling the list left no current row, so the first Down lands on the first problem and not
    // on the second.
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE(title->text(), printingEntry);
    QCOMPARE(elaboration->toPlainText(), QString());
    QCOMPARE(solution->toPlainText(), QStringLiteral("Printer aan"));
    QCOMPARE(label2->text(), QString::number(printing_));
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE(title->text(), savingEntry);
    // The CR LF stored by Fill appears as a single line feed in the text box.
    QCOMPARE(elaboration->toPlainText(), QStringLiteral("Bij 'opslaan'\nfout"));
    QCOMPARE(solution->toPlainText(), QStringLiteral("<PRE>é € ß</PRE>"));
    QCOMPARE(label2->text(), QString::number(saving_));
    QCOMPARE(name->text(), QStringLiteral("word"));

    // A title edit forgets the problem shown.
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Exclam);
    // The id goes at the first changed character, not at the next save.
    QCOMPARE(label2->text(), QString());
    // Choosing it again by mouse, the edits given up when asked, replaces them.
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    Choose(printingEntry);
    QTRY_COMPARE(title->text(), printingEntry);
    QCOMPARE(label2->text(), QString::number(printing_));
}

void TestFrmHelpQEN::focusAloneChoosesNothing()
{
    Fill();
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->setFocus();
    // Tab has to leave the multi-line box instead of being typed into it as a character.
    QTest::keyClick(Control<QPlainTextEdit>(QStringLiteral("Text1_3")), Qt::Key_Tab);
    QTRY_VERIFY(list->hasFocus());
    // Gives a choice that is carried out with a delay the time to happen; without the wait the
    // checks below could pass too early.
    QTest::qWait(20);
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "word"}));
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QString());
}

void TestFrmHelpQEN::problemNoLongerStoredShowsNothing()
{
    Fill();
    QVERIFY(Open());
    Choose(QStringLiteral("Excel"));
    const QString entry = QStringLiteral("Grafiek [%1]").arg(chart_);
    QTRY_COMPARE(Entries(), QStringList{entry});
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    // Typed without a problem being shown, so the window has unsaved text to ask about, and the
    // box has something that must disappear.
    solution->setPlainText(QStringLiteral("oud"));
    // Deletes the row while its entry is still in the list, as another user of the same file
    // could.
    window_->DbHelp().Execute(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = ?"), {chart_});
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    Choose(entry);
    // The chosen entry still arrives in the title box, while the other boxes and the id are
    // emptied instead of keeping the old text.
    QTRY_COMPARE(Control<QLineEdit>(QStringLiteral("Text1_1"))->text(), entry);
    QCOMPARE(solution->toPlainText(), QString());
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->toPlainText(), QString());
    QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString());
    // The only box is the question about the typed solution: a missing problem is no error.
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Wijzigingen bewaren?"));
}

void TestFrmHelpQEN::lijstReturnsToTheApplications()
{
    Fill();
    QVERIFY(Open());
    Choose(QStringLiteral("Leeg"));
    QTRY_COMPARE(Entries(), QStringList());
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("Leeg"));
    {
        // Added through a second connection while the window is open. That "Access" appears after
        // Lijst proves that the list is read from the file again. The braces end the connection
        // before the window reads.
        auto db = dir_->Open();
        AddApplication(*db, QStringLiteral("Access"));
    }
    // Each box gets some text, so the checks after Lijst show a box being cleared and not one that
    // was empty all along.
    Control<QLineEdit>(QStringLiteral("Text1_1"))->setText(QStringLiteral("t"));
    Control<QPlainTextEdit>(QStringLiteral("Text1_2"))->setPlainText(QStringLiteral("u"));
    Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->setPlainText(QStringLiteral("o"));
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(Entries(), (QStringList{"Access", "Excel", "Leeg", "word"}));
    for (const char *box : {"Text1_0", "Text1_1"})
        QCOMPARE(Control<QLineEdit>(QString::fromLatin1(box))->text(), QString());
    for (const char *box : {"Text1_2", "Text1_3"})
        QCOMPARE(Control<QPlainTextEdit>(QString::fromLatin1(box))->toPlainText(), QString());
    // Back in the application list: a choice lists problems again.
    Choose(QStringLiteral("Excel"));
    QTRY_COMPARE(Entries(), QStringList{QStringLiteral("Grafiek [%1]").arg(chart_)});
}

void TestFrmHelpQEN::altBSavesTheShownProblem()
{
    Fill();
    QVERIFY(Open());
    Choose(QStringLiteral("word"));
    const QString entry = QStringLiteral("Opslaan [x] mislukt [%1]").arg(saving_);
    QTRY_COMPARE(Entries().size(), 2);
    Choose(entry);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(saving_));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setFocus();
    // Ctrl+End puts the caret behind the stored text, so the typed line is added and replaces
    // nothing.
    QTest::keyClick(solution, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(solution, Qt::Key_Return);
    // The quotes and brackets must be stored as typed: a quote must not end the SQL text, and
    // brackets outside the title have no meaning.
    QTest::keyClicks(solution, QStringLiteral("Zie 'FAQ' [2]"));
    QSignalSpy saved(Control<QPushButton>(QStringLiteral("Command1_2")), &QPushButton::clicked);
    QTest::keyClick(solution, Qt::Key_B, Qt::AltModifier);
    // The access key clicks after a short animation, so the test waits for the click before it
    // reads the file.
    QTRY_COMPARE(saved.count(), 1);

    auto db = dir_->Open();
    // The Return key made a line feed in the box, and it is stored as CR LF. The elaboration,
    // which was not touched, must come back with its CR LF intact as well.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Oplossing FROM Probleem WHERE ProbleemID = ?"), {saving_}).toString(),
             QStringLiteral("<PRE>é € ß</PRE>\r\nZie 'FAQ' [2]"));
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Uitwerking FROM Probleem WHERE ProbleemID = ?"), {saving_}).toString(),
             QStringLiteral("Bij 'opslaan'\r\nfout"));
    // The title box held the whole entry with its id. Only that last bracket is removed; the "[x]"
    // inside the title stays.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Probleem FROM Probleem WHERE ProbleemID = ?"), {saving_}).toString(),
             QStringLiteral("Opslaan [x] mislukt"));
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Probleem")).toInt(), 3);
    // Nothing on the screen changes.
    QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(saving_));
    QCOMPARE(Entries().size(), 2);
    QCOMPARE(solution->toPlainText(), QStringLiteral("<PRE>é € ß</PRE>\nZie 'FAQ' [2]"));
    QVERIFY(MsgBox::TakeShown().isEmpty());
}

void TestFrmHelpQEN::editedTitleAsksRenameOrNew_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("chartTitle");  // the shown problem's title afterwards
    QTest::addColumn<int>("problems");        // how many are stored afterwards
    QTest::addColumn<QString>("newTitle");    // the title of the new problem; empty for none
    QTest::newRow("rename") << "As [y] kwijt" << "Hernoemen" << "As [y] kwijt" << 3 << "";
    QTest::newRow("new problem") << "As [y] kwijt" << "Nieuw probleem" << "Grafiek" << 4 << "As [y] kwijt";
    QTest::newRow("cancel stores nothing") << "As [y] kwijt" << "Annuleren" << "Grafiek" << 3 << "";
    // The list's bracketed id stays out of the title, whatever else is typed.
    QTest::newRow("id kept in the box, renamed") << "Grafiek leeg [%1]" << "Hernoemen" << "Grafiek leeg" << 3 << "";
    QTest::newRow("id kept in the box, new") << "As weg [%1]" << "Nieuw probleem" << "Grafiek" << 4 << "As weg";
}

void TestFrmHelpQEN::editedTitleAsksRenameOrNew()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, chartTitle);
    QFETCH(int, problems);
    QFETCH(QString, newTitle);
    Fill();
    QVERIFY(Open());
    Choose(QStringLiteral("Excel"));
    const QString entry = QStringLiteral("Grafiek [%1]").arg(chart_);
    QTRY_COMPARE(Entries(), QStringList{entry});
    Choose(entry);
    auto *title = Control<QLineEdit>(QStringLiteral("Text1_1"));
    QTRY_COMPARE(title->text(), entry);
    title->setFocus();
    title->selectAll();
    // Only the rows with a placeholder go through arg, which warns when there is nothing to
    // replace. Typing over the selection clears Label2, yet the save must still know which problem
    // was shown in order to offer renaming it.
    QTest::keyClicks(title, typed.contains(QLatin1String("%1")) ? typed.arg(chart_) : typed);
    // Queued before the click, since the question is asked and answered while the click is being
    // handled.
    MsgBox::QueueAnswer(answer);
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("De titel is gewijzigd: dit probleem hernoemen, of als nieuw probleem bewaren?"));
    // Alt+H and Alt+N answer; Escape is Annuleren.
    QCOMPARE(shown[0].buttons, (QStringList{"&Hernoemen", "&Nieuw probleem", "Annuleren"}));
    // A second Bewaar changes what the first stored and asks nothing more.
    if (answer != QLatin1String("Annuleren")) {
        // No answer is queued for this click. After renaming or storing, the typed title counts as
        // the stored one, so there is nothing left to ask.
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
        QVERIFY(MsgBox::TakeShown().isEmpty());
    }

    auto db = dir_->Open();
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Probleem")).toInt(), problems);
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Probleem FROM Probleem WHERE ProbleemID = ?"), {chart_}).toString(),
             chartTitle);
    const QString label2 = Control<QLabel>(QStringLiteral("Label2"))->text();
    if (!newTitle.isEmpty()) {
        // After "Nieuw probleem" Label2 holds the id of the new row, while the row of the chart
        // keeps its old title.
        QCOMPARE(Scalar(*db, QStringLiteral("SELECT Probleem FROM Probleem WHERE ProbleemID = ?"), {label2.toInt()})
                     .toString(),
                 newTitle);
    } else if (answer == QLatin1String("Hernoemen")) {
        QCOMPARE(label2, QString::number(chart_));
    }
    // The list is left as it was: it changes when it is filled again.
    QCOMPARE(Entries(), QStringList{entry});
}

void TestFrmHelpQEN::newProblemSavedTwiceIsStoredOnce()
{
    Fill();
    QVERIFY(Open());
    // The application is typed instead of chosen from the list, so the save has to find it by its
    // name.
    Control<QLineEdit>(QStringLiteral("Text1_0"))->setText(QStringLiteral("Excel"));
    Control<QLineEdit>(QStringLiteral("Text1_1"))->setText(QStringLiteral("Nieuw"));
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setPlainText(QStringLiteral("eerst"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
    const QString label2 = Control<QLabel>(QStringLiteral("Label2"))->text();
    // An empty label converts to 0, so a positive number means that the save filled in the new id.
    QVERIFY(label2.toInt() > 0);
    solution->setPlainText(QStringLiteral("daarna"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
    QVERIFY(MsgBox::TakeShown().isEmpty());
    auto db = dir_->Open();
    // Joins the number of rows and the solution in one value: "1daarna" means one row with the
    // later text, and a duplicate would begin with 2.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) || Oplossing FROM Probleem WHERE Probleem = 'Nieuw'")).toString(),
             QStringLiteral("1daarna"));
    QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), label2);
}

void TestFrmHelpQEN::refusedSaveIsShown()
{
    QVERIFY(Open());
    // Only the title is filled in. Without an application there is nothing to store the problem
    // under, so the save must warn and leave the table empty.
    Control<QLineEdit>(QStringLiteral("Text1_1"))->setText(QStringLiteral("Titel"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(shown[0].text.contains(QStringLiteral("applicatie")));
    auto db = dir_->Open();
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT count(*) FROM Probleem")).toInt(), 0);
}

void TestFrmHelpQEN::markupGoesIntoTheSolution_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    QTest::newRow("STRONG in an empty box") << 3 << QString() << 0 << 0 << QStringLiteral("<STRONG></STRONG>") << 17;
    QTest::newRow("I around a selection") << 4 << QStringLiteral("een woord hier") << 4 << 5
                                          << QStringLiteral("een <I>woord</I> hier") << 16;
    QTest::newRow("LI before a selection") << 1 << QStringLiteral("punt een") << 0 << 4 << QStringLiteral("<LI>punt een") << 8;
    // UL puts a line break after its opening tag, so the caret ends at 5 + 3 + 5 = 13.
    QTest::newRow("UL on a selection") << 0 << QStringLiteral("a\nb") << 0 << 3 << QStringLiteral("<UL>\na\nb</UL>") << 13;
    QTest::newRow("BR at the caret") << 5 << QStringLiteral("regel") << 5 << 0 << QStringLiteral("regel<BR>\n") << 10;
    QTest::newRow("PRE on a later line") << 2 << QStringLiteral("x\ncode\ny") << 2 << 4
                                         << QStringLiteral("x\n<PRE>code</PRE>\ny") << 17;
    // Positions count characters and not UTF-8 bytes: 2 + 8 + 1 + 9 = 20, although the euro sign
    // alone takes three bytes in UTF-8.
    QTest::newRow("non-ASCII selection") << 3 << QStringLiteral("€ é ß") << 2 << 1 << QStringLiteral("€ <STRONG>é</STRONG> ß") << 20;
}

void TestFrmHelpQEN::markupGoesIntoTheSolution()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    Fill();
    QVERIFY(Open());
    // A stored problem is shown first, so that the last check can tell that markup, unlike a title
    // edit, does not forget its id.
    Choose(QStringLiteral("Excel"));
    const QString entry = QStringLiteral("Grafiek [%1]").arg(chart_);
    QTRY_COMPARE(Entries(), QStringList{entry});
    Choose(entry);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(chart_));

    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    auto *elaboration = Control<QPlainTextEdit>(QStringLiteral("Text1_2"));
    solution->setPlainText(text);
    solution->setFocus();
    QTextCursor cursor = solution->textCursor();
    cursor.setPosition(start);
    // KeepAnchor leaves the anchor at start and moves only the caret, which makes the selection.
    // With length 0 it is a bare caret.
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    solution->setTextCursor(cursor);
    // The focus moves away before the button is pressed.
    elaboration->setFocus();
    QTRY_VERIFY(elaboration->hasFocus());
    // Markup must go into the solution at its remembered selection, even though the elaboration
    // box has the focus; that box must keep its "g".
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command2_%1").arg(button)), Qt::LeftButton);

    QCOMPARE(solution->toPlainText(), expected);
    QCOMPARE(solution->textCursor().position(), caret);
    QVERIFY(!solution->textCursor().hasSelection());
    QTRY_VERIFY(solution->hasFocus());
    QCOMPARE(elaboration->toPlainText(), QStringLiteral("g"));
    QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(chart_));
}

void TestFrmHelpQEN::hyperlinkAsksForTheTarget_data()
{
    QTest::addColumn<bool>("settingsRow");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("defaultAnswer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no settings row") << false << QString() << QStringLiteral("http://a/b?c=1")
                                     << QStringLiteral("http://localhost:2080/") << QStringLiteral("x <A HREF=\"http://a/b?c=1\">sel</A> y");
    QTest::newRow("no host") << true << QString() << QStringLiteral("u") << QStringLiteral("http://localhost:2080/")
                             << QStringLiteral("x <A HREF=\"u\">sel</A> y");
    // The port of the stored host is dropped: "web.qen.nl:2121" gives a proposal on port 2080.
    // Without a host, or without a settings row, the proposal uses localhost.
    QTest::newRow("host with port") << true << QStringLiteral("web.qen.nl:2121") << QStringLiteral("http://web.qen.nl:2080/")
                                    << QStringLiteral("http://web.qen.nl:2080/")
                                    << QStringLiteral("x <A HREF=\"http://web.qen.nl:2080/\">sel</A> y");
    // An empty answer stands for cancelling and leaves the solution without any tag.
    QTest::newRow("cancelled") << true << QStringLiteral("web.qen.nl") << QString() << QStringLiteral("http://web.qen.nl:2080/")
                               << QStringLiteral("x sel y");
}

void TestFrmHelpQEN::hyperlinkAsksForTheTarget()
{
    QFETCH(bool, settingsRow);
    QFETCH(QString, host);
    QFETCH(QString, answer);
    QFETCH(QString, defaultAnswer);
    QFETCH(QString, expected);
    if (settingsRow) {
        auto db = dir_->Open();
        // Stored before the window opens, over a connection that ends with this block. The row
        // without settings skips it and leaves the table as it came.
        db->Execute(QStringLiteral("INSERT INTO Instellingen (host) VALUES (?)"), {host});
    }
    QVERIFY(Open());
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setPlainText(QStringLiteral("x sel y"));
    QTextCursor cursor = solution->textCursor();
    // Positions 2 to 5 of "x sel y" are the word "sel", which becomes the text of the link.
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    solution->setTextCursor(cursor);
    MsgBox::QueueAnswer(answer);
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command2_6")), Qt::LeftButton);

    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].input);
    QCOMPARE(shown[0].text, QStringLiteral("Naar welke URL moet deze verwijzen?"));
    QCOMPARE(shown[0].title, QStringLiteral("helpqen"));
    QCOMPARE(shown[0].defaultAnswer, defaultAnswer);
    QCOMPARE(solution->toPlainText(), expected);
}

void TestFrmHelpQEN::layoutAtTheMinimumSize()
{
    QVERIFY(Open());
    // The layout figures are in twips, 1/1440 inch, so a pixel at 96 dpi is 15 of them. Expected
    // sizes go through the same conversion as the window, because the factor depends on the
    // screen.
    const double tpp = Twips::TwipsPerPixel(window_.get());
    // The search row adds its height below the figures of the other controls.
    const QSize minimum(Twips::ToPixels(MainLayout::kMinimumWidth, tpp),
                        Twips::ToPixels(MainLayout::kMinimumHeight + MainLayout::kSearchRowHeight, tpp));
    QCOMPARE(window_->size(), minimum);
    window_->resize(100, 100);
    QTRY_COMPARE(window_->size(), minimum);
    // A window system that ignores the size hints (none, or a tiling one) shrinks it anyway.
    QSignalSpy shrunk(window_->windowHandle(), &QWindow::widthChanged);
    // Resizes the native window below the widget, where the minimum size of the widget does not
    // hold it back.
    window_->windowHandle()->resize(QSize(100, 100));
    // The shrinking has to be seen first. Otherwise the next comparison could pass on the old
    // size, before the resize had even arrived.
    QTRY_VERIFY(!shrunk.isEmpty());
    QTRY_COMPARE(window_->size(), minimum);
    QVERIFY(window_->rect().contains(Control<QWidget>(QStringLiteral("Command1_5"))->geometry()));

    window_->resize(minimum + QSize(200, 100));
    QTRY_COMPARE(window_->size(), minimum + QSize(200, 100));
    const int h = Twips::TextHeight(window_.get());
    // Compute knows nothing of the search row, so its height is taken off before the call. At the
    // enlarged size the controls must match the computed places exactly, also after rounding to
    // pixels.
    const auto r = MainLayout::Compute(MainLayout::Input{
        Twips::FromPixels(window_->width(), tpp), Twips::FromPixels(window_->height(), tpp) - MainLayout::kSearchRowHeight,
        h, 3 * h});
    QCOMPARE(Control<QWidget>(QStringLiteral("Text1_3"))->geometry(), Twips::ToPixels(r.Text1[3], tpp));
    QCOMPARE(Control<QWidget>(QStringLiteral("List1"))->geometry(), Twips::ToPixels(r.List1, tpp));
    QCOMPARE(Control<QWidget>(QStringLiteral("Command1_5"))->geometry(), Twips::ToPixels(r.Command1[5], tpp));
    QCOMPARE(Control<QWidget>(QStringLiteral("Command2_6"))->geometry(), Twips::ToPixels(r.Command2[6], tpp));
    QCOMPARE(Control<QWidget>(QStringLiteral("Label3"))->geometry(), Twips::ToPixels(r.Label3, tpp));
    QCOMPARE(Control<QWidget>(QStringLiteral("txtZoeken"))->geometry(),
             Twips::ToPixels(MainLayout::ComputeSearchRow(r).box, tpp));
    QVERIFY(window_->rect().contains(Control<QWidget>(QStringLiteral("txtZoeken"))->geometry()));
}

void TestFrmHelpQEN::closingEndsEveryWindow_data()
{
    QTest::addColumn<bool>("byKlaar");
    QTest::newRow("Klaar") << true;
    QTest::newRow("close box") << false;
}

void TestFrmHelpQEN::closingEndsEveryWindow()
{
    QFETCH(bool, byKlaar);
    QVERIFY(Open());
    // Lives on the stack with the main window as its parent. It is destroyed when the test
    // returns, before cleanup resets window_, so the parent never deletes it.
    QWidget other(window_.get(), Qt::Window);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    if (byKlaar)
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_5")), Qt::LeftButton);
    else
        QVERIFY(window_->close());
    // Closing hides the window but does not delete it, so window_ can still be asked here and
    // stays the owner until cleanup.
    QVERIFY(!window_->isVisible());
    QVERIFY(!other.isVisible());
}

void TestFrmHelpQEN::feedbackReachesTheUser()
{
    QVERIFY(Open());
    Feedback &feedback = *window_;
    feedback.ShowStatus(QStringLiteral("3 pagina's"));
    QCOMPARE(Control<QLabel>(QStringLiteral("Label3"))->text(), QStringLiteral("3 pagina's"));

    feedback.SetBusy(true);
    // Qt keeps override cursors on a stack. Setting busy twice must push only one, since a single
    // SetBusy(false) has to bring back the normal cursor, and a further one must do no harm.
    feedback.SetBusy(true);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    feedback.SetBusy(false);
    QVERIFY(!QApplication::overrideCursor());
    feedback.SetBusy(false);
    QVERIFY(!QApplication::overrideCursor());

    MsgBox::QueueAnswer(QStringLiteral("geheim"));
    QCOMPARE(feedback.AskPassword(QStringLiteral("Password?")), std::optional<QString>(QStringLiteral("geheim")));
    // The queue is empty by now. The call still returns a value, an empty text, and not an absent
    // one.
    QCOMPARE(feedback.AskPassword(QStringLiteral("Password?")), std::optional<QString>(QString()));
    feedback.ShowWarning(QStringLiteral("FTP"), QStringLiteral("mislukt"));
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    // Two password questions and one warning, in the order they were raised, so index 2 is the
    // warning.
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown[0].masked);
    QCOMPARE(shown[0].text, QStringLiteral("Password?"));
    QCOMPARE(shown[0].title, QStringLiteral("helpqen"));
    QCOMPARE(shown[2].icon, MsgBox::Icon::Warning);
    QCOMPARE(shown[2].title, QStringLiteral("FTP"));
}

void TestFrmHelpQEN::htmlWritesTheSite_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("into a directory") << true;
    QTest::newRow("under a file") << false;
}

void TestFrmHelpQEN::htmlWritesTheSite()
{
    QFETCH(bool, writable);
    Fill();
    QVERIFY(Open());
    QString site = dir_->FilePath(QStringLiteral("site"));
    if (writable) {
        QVERIFY(QDir().mkpath(site));
    } else {
        QFile file(site);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Here site is an ordinary file, so no directory can exist below it and writing the pages
        // has to fail.
        site += QStringLiteral("/onder");
    }
    // Stored while the window is already open, so the run must read the settings when HTML is
    // pressed and not keep those from loading.
    window_->DbHelp().Execute(QStringLiteral("INSERT INTO Instellingen (htmldirectory, ftpdirectory, ftp, Verwerking, "
                                             "paginaheader, paginafooter, indexheader, indexfooter) "
                                             "VALUES (?, '\\', 0, '2000-01-01', '<p>', '</p>', '<i>', '</i>')"),
                              {site});
    QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
    auto *status = Control<QLabel>(QStringLiteral("Label3"));
    if (writable) {
        QTRY_COMPARE(status->text(), QStringLiteral("Applicaties: 3"));
        QVERIFY(QFile::exists(site + QStringLiteral("/index.html")));
        QCOMPARE(window_->RunValuesOfLastRun().astrUploadFiles.size(), 3 + 2 + 1);
        QVERIFY(MsgBox::TakeShown().isEmpty());
    } else {
        QList<MsgBox::Shown> shown;
        // Collects with += because the macro evaluates its expression repeatedly and TakeShown
        // empties the record on each call. A plain assignment would lose the box on the next
        // evaluation.
        QTRY_VERIFY(!(shown += MsgBox::TakeShown()).isEmpty());
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(site), qPrintable(shown[0].text));
        // A failed run must also give back the normal cursor, or the program would look busy for
        // good.
        QVERIFY(!QApplication::overrideCursor());
    }
}

// Supplies main with a QApplication and one test object for the whole run. The moc include below
// it is needed because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestFrmHelpQEN)
#include "tst_frmhelpqen.moc"
