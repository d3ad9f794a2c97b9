// The history through the main window, on a file and on the team database: saving, moving,
// renaming, removing and restoring as a user does, then reading what was kept.
#include "app/frmHelpQEN.h"
#include "kb/History.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"
#include "util/OwnedPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

using namespace KbFixture;
using MainWindowFixture::Control;

// Drives a real frmHelpQEN with simulated mouse and keyboard input, then checks both what the
// window shows and what kb::VersionsOf reads back from the database. init() fills a fresh
// TempProgramDir, the test body calls Open() to load the window on it, and Press() and Choose()
// act as the user. Answers to message boxes are queued before the click that asks for them, in the
// order of the questions. A failed check inside Choose() or ShowPrinting() leaves just that
// helper, so the calling test body runs on.
class TestHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changesThroughTheWindowAreKeptAndUndone();
    void removedProblemComesBackThroughTheWindow();
    void restoreBesideTypedTextsListsTheRestoredTitle();
    void removedApplicationSaysHowManyProblems_data();
    void removedApplicationSaysHowManyProblems();
    void versionMarksAChangedApplication_data();
    void versionMarksAChangedApplication();
    void ownedWindowOpensBesideTheMainWindow_data();
    void ownedWindowOpensBesideTheMainWindow();

private:
    // Called from the test body instead of init(), so that a test can add rows before the window
    // loads them. False means that Load() failed or that the window did not become active in time;
    // callers wrap the call in QVERIFY, which ends the test there.
    bool Open()
    {
        window_ = std::make_unique<frmHelpQEN>(dir_->Path());
        window_->SetDatabaseUrl(dir_->DatabaseUrl());
        if (!window_->Load())
            return false;
        window_->show();
        window_->activateWindow();
        return QTest::qWaitForWindowActive(window_.get());
    }
    void Choose(QListWidget *list, const QString &entry);
    void ShowPrinting();
    // Sends a mouse click, which a disabled button ignores. Where a button becomes enabled with
    // some delay, the test waits for isEnabled() first.
    void Press(const QString &button) { QTest::mouseClick(Control<QPushButton>(*window_, button), Qt::LeftButton); }
    QStringList Actions();
    // Polls, since a window opened by a click need not exist yet. findChild searches the whole
    // tree under the main window, so it also reaches controls inside owned windows. On a timeout
    // the failure is recorded and null comes back.
    template <typename T>
    T *Owned(const QString &name)
    {
        T *found = nullptr;
        // QTRY_VERIFY fails with a bare return, which does not compile in a function that returns
        // a pointer. The lambda takes that return, and found is captured by reference to carry the
        // result out.
        [&] { QTRY_VERIFY((found = window_->findChild<T *>(name)) != nullptr); }();
        return found;
    }

    // Declared before window_, so that destruction in reverse order also takes the window down
    // first, as cleanup() does explicitly.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<frmHelpQEN> window_;
    // Ids handed out by the database in init(). Tests build list entries from them, such as
    // "Afdrukken [1]" for a printing_ of 1, instead of assuming a number.
    int word_ = 0, excel_ = 0, printing_ = 0;
};

void TestHistoryWindow::init()
{
    // Switched on before a window can ask something, so that questions take their answers from the
    // queue instead of waiting for a user.
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    auto db = dir_->Open();
    word_ = AddApplication(*db, QStringLiteral("Word"));
    excel_ = AddApplication(*db, QStringLiteral("Excel"));
    // The last argument is the solution: tests look for "oud" in Text1_3 and in the Oplossing
    // column after a restore.
    printing_ = AddProblem(*db, word_, QStringLiteral("Afdrukken"), QStringLiteral("e"), QStringLiteral("oud"));
}

void TestHistoryWindow::cleanup()
{
    // The window goes before the directory, because it works on the database and the files in
    // there.
    window_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

void TestHistoryWindow::Choose(QListWidget *list, const QString &entry)
{
    // A prefix match that must give exactly one item. The closing bracket in an entry matters:
    // "Afdrukken [1]" does not match "Afdrukken [12]", while "Afdrukken [1" would.
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchStartsWith);
    QVERIFY2(found.size() == 1, qPrintable(entry));
    // visualItemRect() is in viewport coordinates and the viewport receives the mouse events, so
    // the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
}

// List1 first offers the applications and then the problems of the chosen one, so showing a
// problem takes two clicks. The second has to wait for the problem's entry, because Choose() does
// not retry. Label2 showing the id tells that the problem is on screen.
void TestHistoryWindow::ShowPrinting()
{
    auto *list = Control<QListWidget>(*window_, QStringLiteral("List1"));
    Choose(list, QStringLiteral("Word"));
    const QString entry = QStringLiteral("Afdrukken [%1]").arg(printing_);
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{entry});
    Choose(list, entry);
    QTRY_COMPARE(Control<QLabel>(*window_, QStringLiteral("Label2"))->text(), QString::number(printing_));
}

namespace {

// How the application's name is drawn in a pane of Geschiedenis (its first paragraph).
QTextCharFormat ApplicationFormat(QTextBrowser *pane, const QString &name)
{
    // A fragment is a run of text in one character format, so the name is found when it lies
    // wholly inside one run. Without a match the default format comes back, with neither
    // strike-out nor underline, and the warning prints the paragraph that was searched.
    for (auto it = pane->document()->firstBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().text().contains(name))
            return it.fragment().charFormat();
    qWarning("\"%s\" is not a piece of its own in: %s", qPrintable(name),
             qPrintable(pane->document()->firstBlock().text()));
    return QTextCharFormat();
}

}  // namespace

// Opens the database anew on each call, so it reports what is stored and not what the window
// holds. The order is that of VersionsOf, newest first.
QStringList TestHistoryWindow::Actions()
{
    QStringList actions;
    auto db = dir_->Open();
    // A version whose by is empty gets a dash, as in "bewaard-". Comparing with a plain "bewaard"
    // therefore also checks that by was filled in.
    for (const kb::Version &v : kb::VersionsOf(*db, printing_))
        actions << v.action + (v.by.isEmpty() ? QStringLiteral("-") : QString());
    return actions;
}

// Saves, renames the application and moves the problem, then restores the oldest version. A
// version holds the texts from before its action, so the one kept by the save still has the
// solution "oud".
void TestHistoryWindow::changesThroughTheWindowAreKeptAndUndone()
{
    QVERIFY(Open());
    auto *list = Control<QListWidget>(*window_, QStringLiteral("List1"));
    Choose(list, QStringLiteral("Word"));
    const QString entry = QStringLiteral("Afdrukken [%1]").arg(printing_);
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{entry});
    Choose(list, entry);
    QTRY_COMPARE(Control<QLabel>(*window_, QStringLiteral("Label2"))->text(), QString::number(printing_));
    auto *solution = Control<QPlainTextEdit>(*window_, QStringLiteral("Text1_3"));
    solution->setPlainText(QStringLiteral("nieuw en beter"));
    Press(QStringLiteral("Command1_2"));
    Press(QStringLiteral("Command1_2"));  // nothing changed: nothing kept
    MsgBox::QueueAnswer(QStringLiteral("Tekst"));
    Press(QStringLiteral("RenameApplication"));
    // The problem is chosen again after the rename, without waiting: its entry has to be listed
    // still.
    Choose(list, entry);
    // Moving asks twice: first for the target application, then for a confirmation. The queue is
    // used up in that order.
    MsgBox::QueueAnswer(QStringLiteral("Excel"));
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    Press(QStringLiteral("MoveProblem"));
    QTRY_VERIFY(MainWindowFixture::Entries(*window_).isEmpty());
    // One box for the rename and two for the move; the check leaves room for more.
    QVERIFY(MsgBox::TakeShown().size() >= 3);
    // Four presses could have kept a version, but the second save had nothing new, so three
    // remain.
    QCOMPARE(Actions(), (QStringList{"verplaatst", "hernoemd", "bewaard"}));

    // The history of the shown problem: newest first, the oldest beside the current texts.
    Press(QStringLiteral("History"));
    auto *versions = Owned<QListWidget>(QStringLiteral("lstVersies"));
    QCOMPARE(versions->count(), 3);
    QVERIFY(versions->item(0)->text().endsWith(QLatin1String("verplaatst")));
    // Row 2 of three is the oldest version, the one with "oud". Its difference from "nieuw en
    // beter" is what produces the struck-out text checked next.
    versions->setCurrentRow(2);
    QVERIFY(Owned<QTextBrowser>(QStringLiteral("txtVersie"))->toHtml().contains(QLatin1String("line-through")));
    QVERIFY(Owned<QTextBrowser>(QStringLiteral("txtHuidig"))->toPlainText().contains(QLatin1String("nieuw en beter")));
    // Terugzetten asks first; Nee changes nothing, Ja brings the old solution back.
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::mouseClick(Owned<QPushButton>(QStringLiteral("cmdTerugzetten")), Qt::LeftButton);
    QCOMPARE(Actions().size(), 3);
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    QTest::mouseClick(Owned<QPushButton>(QStringLiteral("cmdTerugzetten")), Qt::LeftButton);
    // A restore is kept as a version of its own on top of the earlier ones, which all stay.
    QCOMPARE(Actions(), (QStringList{"teruggezet", "verplaatst", "hernoemd", "bewaard"}));
    // The open history window and the main window have to follow the restore by themselves;
    // nothing is reopened here.
    QTRY_COMPARE(versions->count(), 4);
    QTRY_COMPARE(solution->toPlainText(), QStringLiteral("oud"));
    // Reads the table directly, so that the check covers the stored solution besides the one in
    // the box.
    auto db = dir_->Open();
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Oplossing FROM Probleem WHERE ProbleemID = ?"), {printing_}).toString(),
             QStringLiteral("oud"));
}

void TestHistoryWindow::removedProblemComesBackThroughTheWindow()
{
    QVERIFY(Open());
    auto *list = Control<QListWidget>(*window_, QStringLiteral("List1"));
    Choose(list, QStringLiteral("Word"));
    const QString entry = QStringLiteral("Afdrukken [%1]").arg(printing_);
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{entry});
    Choose(list, entry);
    // The button comes on once the problem is shown; a click before that would do nothing.
    QTRY_VERIFY(Control<QPushButton>(*window_, QStringLiteral("RemoveProblem"))->isEnabled());
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    Press(QStringLiteral("RemoveProblem"));
    QTRY_VERIFY(MainWindowFixture::Entries(*window_).isEmpty());

    Press(QStringLiteral("RemovedProblems"));
    auto *removed = Owned<QListWidget>(QStringLiteral("lstVerwijderd"));
    QCOMPARE(removed->count(), 1);
    QVERIFY(removed->item(0)->text().contains(QStringLiteral("\"Afdrukken\" [%1]").arg(printing_)));
    removed->setCurrentRow(0);
    // Drops the boxes shown during the removal, so that the count below covers the restore alone:
    // its one question and no further message.
    MsgBox::TakeShown();
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    QTest::mouseClick(Owned<QPushButton>(QStringLiteral("cmdTerugzetten")), Qt::LeftButton);
    QCOMPARE(MsgBox::TakeShown().size(), 1);
    QTRY_COMPARE(removed->count(), 0);
    // Back under its id, listed again where the list shows it.
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{entry});
    // Both actions are found under the same id, so the history bridges the time in which the
    // problem was gone.
    QCOMPARE(Actions(), (QStringList{"teruggezet", "verwijderd"}));
}

// Restores an older title while the solution box holds text that was not saved. The rename gives a
// version to go back to, and the typing afterwards gives the text that has to survive.
void TestHistoryWindow::restoreBesideTypedTextsListsTheRestoredTitle()
{
    QVERIFY(Open());
    auto *list = Control<QListWidget>(*window_, QStringLiteral("List1"));
    Choose(list, QStringLiteral("Word"));
    const QString entry = QStringLiteral("Afdrukken [%1]").arg(printing_);
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{entry});
    Choose(list, entry);
    auto *title = Control<QLineEdit>(*window_, QStringLiteral("Text1_1"));
    QTRY_COMPARE(title->text(), entry);
    // The box shows the title with its id, "Afdrukken [1]" for id 1. Selecting the whole of it
    // makes the typed title replace the id part as well.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Printen"));
    // Saving under a changed title asks what is meant; this answer renames the problem, which the
    // next check sees as "hernoemd".
    MsgBox::QueueAnswer(QStringLiteral("Hernoemen"));
    Press(QStringLiteral("Command1_2"));
    QCOMPARE(Actions(), QStringList{"hernoemd"});
    // Brings the applications back into List1, so that "Word" can be chosen again.
    Press(QStringLiteral("Command1_0"));
    Choose(list, QStringLiteral("Word"));
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{QStringLiteral("Printen [%1]").arg(printing_)});
    Choose(list, QStringLiteral("Printen [%1]").arg(printing_));
    auto *solution = Control<QPlainTextEdit>(*window_, QStringLiteral("Text1_3"));
    // Typing has to wait until the stored solution is in the box, or loading it could overwrite
    // the typed text.
    QTRY_COMPARE(solution->toPlainText(), QStringLiteral("oud"));
    QTest::keyClicks(solution, QStringLiteral(" getypt"));

    Press(QStringLiteral("History"));
    auto *versions = Owned<QListWidget>(QStringLiteral("lstVersies"));
    QTRY_COMPARE(versions->count(), 1);
    versions->setCurrentRow(0);
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    QTest::mouseClick(Owned<QPushButton>(QStringLiteral("cmdTerugzetten")), Qt::LeftButton);
    QCOMPARE(Actions(), (QStringList{"teruggezet", "hernoemd"}));
    // What was typed is not thrown away, and the list does not name a title no longer stored.
    QVERIFY(solution->toPlainText().contains(QLatin1String(" getypt")));
    QTRY_COMPARE(MainWindowFixture::Entries(*window_), QStringList{entry});
}

void TestHistoryWindow::removedApplicationSaysHowManyProblems_data()
{
    QTest::addColumn<int>("more");
    QTest::addColumn<QString>("said");
    // more counts the problems besides "Afdrukken" from init(): 0 gives one in total and the
    // singular "probleem", 1 gives two and "problemen".
    QTest::newRow("one") << 0 << "applicatie \"Word\" met 1 probleem";
    QTest::newRow("two") << 1 << "applicatie \"Word\" met 2 problemen";
}

void TestHistoryWindow::removedApplicationSaysHowManyProblems()
{
    QFETCH(int, more);
    QFETCH(QString, said);
    {
        // The block ends this connection before the window opens the same database.
        auto db = dir_->Open();
        for (int i = 0; i < more; ++i)
            AddProblem(*db, word_, QStringLiteral("Nog een %1").arg(i), QStringLiteral("e"), QStringLiteral("o"));
    }
    QVERIFY(Open());
    Choose(Control<QListWidget>(*window_, QStringLiteral("List1")), QStringLiteral("Word"));
    QTRY_VERIFY(Control<QPushButton>(*window_, QStringLiteral("RemoveApplication"))->isEnabled());
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    Press(QStringLiteral("RemoveApplication"));
    Press(QStringLiteral("RemovedProblems"));
    auto *removed = Owned<QListWidget>(QStringLiteral("lstVerwijderd"));
    // The removed application is one row, however many problems went with it.
    QTRY_COMPARE(removed->count(), 1);
    QVERIFY2(removed->item(0)->text().endsWith(said), qPrintable(removed->item(0)->text()));
}

void TestHistoryWindow::versionMarksAChangedApplication_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("then");  // the application the current texts are under
    // A move changes the application between the version and the current texts, so "Word" is
    // compared with "Excel". A plain save leaves "Word" on both sides.
    QTest::newRow("moved: both names marked") << true << "Excel";
    QTest::newRow("saved: the name unmarked") << false << "Word";
}

void TestHistoryWindow::versionMarksAChangedApplication()
{
    QFETCH(bool, move);
    QFETCH(QString, then);
    QVERIFY(Open());
    ShowPrinting();
    if (move) {
        MsgBox::QueueAnswer(QStringLiteral("Excel"));
        MsgBox::QueueAnswer(QStringLiteral("Ja"));
        Press(QStringLiteral("MoveProblem"));
        QTRY_VERIFY(MainWindowFixture::Entries(*window_).isEmpty());
    } else {
        Control<QPlainTextEdit>(*window_, QStringLiteral("Text1_3"))->setPlainText(QStringLiteral("nieuw"));
        Press(QStringLiteral("Command1_2"));
    }
    QCOMPARE(Actions().size(), 1);
    Press(QStringLiteral("History"));
    // No row is selected by the test: the history has to open with the newest version current,
    // which here is the one version there is.
    QTRY_COMPARE(Owned<QListWidget>(QStringLiteral("lstVersies"))->currentRow(), 0);
    const QTextCharFormat before = ApplicationFormat(Owned<QTextBrowser>(QStringLiteral("txtVersie")), QStringLiteral("Word"));
    const QTextCharFormat now = ApplicationFormat(Owned<QTextBrowser>(QStringLiteral("txtHuidig")), then);
    // The flag move doubles as the expected mark: true wants the old name struck out and the new
    // one underlined, false wants neither.
    QCOMPARE(before.fontStrikeOut(), move);
    QCOMPARE(now.fontUnderline(), move);
}

void TestHistoryWindow::ownedWindowOpensBesideTheMainWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("Geschiedenis") << "History" << "frmGeschiedenis";
    QTest::newRow("Verwijderde problemen") << "RemovedProblems" << "frmVerwijderd";
}

// The exact places are tst_ownedplacement's table; here, that both windows are owned and placed.
void TestHistoryWindow::ownedWindowOpensBesideTheMainWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QVERIFY(Open());
    ShowPrinting();
    Press(button);
    auto *owned = Owned<QWidget>(window);
    QTRY_VERIFY(owned->isVisible());
    QCOMPARE(owned->parentWidget(), window_.get());
    QCOMPARE(owned->windowType(), Qt::Dialog);  // so the window system hears of the owner
    // Frame geometry includes the title bar and borders, which is what has to fit on the screen
    // and stay in sight.
    const QRect owner = window_->frameGeometry();
    const QRect placed = owned->frameGeometry();
    QVERIFY2(window_->screen()->availableGeometry().contains(placed),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    // QRect::right() is the last column inside the rectangle: an owner at 0 with width 800 has
    // right() 799, so a window placed at 800 passes as beside it.
    QVERIFY(placed.left() > owner.right()
            || placed.top() >= owner.top() + OwnedPlacement::kOverOffset);  // over it, its title bar in sight
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
