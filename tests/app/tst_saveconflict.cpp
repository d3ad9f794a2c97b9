// The main window saving a problem that another copy changed or removed after it was
// shown: the question, and what each answer leaves in the knowledge base and the window.
#include "app/ConflictDialog.h"
#include "app/frmHelpQEN.h"
#include "platform/clock/DateForms.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using KbFixture::Scalar;
using Choice = ConflictDialog::Choice;

// Each test has two parties on one knowledge base: the window, which is clicked as a user would,
// and other_, a separate connection that plays the other copy and also reads back what was stored.
// The dialogs run in answering mode, so choices are queued beforehand and the texts shown are
// collected afterwards.
class TestSaveConflict : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answerDecidesWhatIsStored_data();
    void answerDecidesWhatIsStored();
    void ownEarlierSaveIsNoConflict();

private:
    // Finds a control by its object name. findChild gives null for an unknown name and the callers
    // use the result directly, so the names must match those in the window.
    template <typename T>
    T *Control(const QString &name) const { return window_->findChild<T *>(name); }
    void Choose(const QString &entry);
    void ShowTheProblem();
    void Save() { QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton); }
    QString Stored(const QString &column);

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // connection and the window that use files in it.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> other_;  // another copy of the program
    std::unique_ptr<frmHelpQEN> window_;
    int problem_ = 0;
};

void TestSaveConflict::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    // A fixed locale keeps the date forms the same on every machine.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
}

void TestSaveConflict::init()
{
    MsgBox::SetAnswering(true);
    ConflictDialog::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    other_ = dir_->Open();
    const int word = KbFixture::AddApplication(*other_, QStringLiteral("Word"));
    problem_ = KbFixture::AddProblem(*other_, word, QStringLiteral("Opslaan"), QStringLiteral("oud"), QStringLiteral("oud"));
    window_ = std::make_unique<frmHelpQEN>(dir_->Path());
    window_->SetDatabaseUrl(dir_->DatabaseUrl());
    QVERIFY(window_->Load());
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestSaveConflict::cleanup()
{
    // The window and the other connection go before the directory, so the knowledge base is not
    // removed while they still have it open.
    window_.reset();
    other_.reset();
    dir_.reset();
    ConflictDialog::SetAnswering(false);
    MsgBox::SetAnswering(false);
}

// Clicks the one entry with exactly this text. visualItemRect is in the viewport's coordinates, so
// the click must go to the viewport and not to the list itself.
void TestSaveConflict::Choose(const QString &entry)
{
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(entry));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
}

void TestSaveConflict::ShowTheProblem()
{
    // The same list first shows applications and then the problems of the chosen one, so the order
    // of the two choices is fixed. The waits let the window fill the list, and then show the
    // problem's number, before the test goes on.
    Choose(QStringLiteral("Word"));
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    const QString entry = QStringLiteral("Opslaan [%1]").arg(problem_);
    QTRY_VERIFY(!list->findItems(entry, Qt::MatchExactly).isEmpty());
    Choose(entry);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(problem_));
}

QString TestSaveConflict::Stored(const QString &column)
{
    // A column name cannot be a bound parameter, so it is put into the statement's text, while the
    // number is bound. When the problem is gone the result is an empty string.
    return Scalar(*other_, QStringLiteral("SELECT %1 FROM Probleem WHERE ProbleemID = ?").arg(column), {problem_}).toString();
}

void TestSaveConflict::answerDecidesWhatIsStored_data()
{
    QTest::addColumn<bool>("removed");  // the other removed the problem, else changed it
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("storedSolution");  // of the shown problem; "-" when it is gone
    QTest::addColumn<QString>("boxAfter");        // the solution box after the answer
    QTest::addColumn<int>("problems");
    QTest::newRow("changed, overwrite") << false << int(Choice::Overwrite) << "mijn" << "mijn" << 1;
    QTest::newRow("changed, reload") << false << int(Choice::Reload) << "van een ander" << "van een ander" << 1;
    // Cancel writes nothing and takes nothing away: the other's text stays stored and the user's
    // own text stays in the box.
    QTest::newRow("changed, cancel") << false << int(Choice::Cancel) << "van een ander" << "mijn" << 1;
    // The shown number stays gone, yet one problem remains: the text is stored again as a new
    // problem. The number in the "problems" column tells this apart from the two rows below.
    QTest::newRow("removed, overwrite: a new problem") << true << int(Choice::Overwrite) << "-" << "mijn" << 1;
    QTest::newRow("removed, reload: gone here too") << true << int(Choice::Reload) << "-" << "" << 0;
    QTest::newRow("removed, cancel") << true << int(Choice::Cancel) << "-" << "mijn" << 0;
}

void TestSaveConflict::answerDecidesWhatIsStored()
{
    QFETCH(bool, removed);
    QFETCH(int, choice);
    QFETCH(QString, storedSolution);
    QFETCH(QString, boxAfter);
    QFETCH(int, problems);
    ShowTheProblem();
    // The window must have loaded the problem before the other copy touches it; that order is what
    // makes the save a conflict.
    Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->setPlainText(QStringLiteral("mijn"));
    if (removed)
        other_->Execute(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = ?"), {problem_});
    else
        other_->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'van een ander' WHERE ProbleemID = ?"), {problem_});

    // The choice is queued before the click, because the question is asked and answered while Save
    // runs.
    ConflictDialog::QueueChoice(Choice(choice));
    Save();
    const QStringList asked = ConflictDialog::TakeAsked();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(removed ? QStringLiteral("Dit probleem is intussen door een ander verwijderd")
                                         : QStringLiteral("Dit probleem is intussen door een ander gewijzigd")),
             qPrintable(asked[0]));
    // A change comes with the words one's own save takes away from the other's and adds.
    QCOMPARE(asked[0].endsWith(QStringLiteral("\n\nOplossing:\n[-van een ander-]{+mijn+}")), !removed);
    // The conflict question is the only thing shown; no message box comes on top of it.
    QVERIFY(MsgBox::TakeShown().isEmpty());
    QCOMPARE(Stored(QStringLiteral("Oplossing")), storedSolution == QLatin1String("-") ? QString() : storedSolution);
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->toPlainText(), boxAfter);
    QCOMPARE(Scalar(*other_, QStringLiteral("SELECT count(*) FROM Probleem")).toInt(), problems);
    // Exactly one row is left at this point, so it can be read without knowing its new number.
    // Title and solution must both have come from the window.
    if (removed && choice == int(Choice::Overwrite)) {
        QCOMPARE(Scalar(*other_, QStringLiteral("SELECT Probleem FROM Probleem")).toString(), QStringLiteral("Opslaan"));
        QCOMPARE(Scalar(*other_, QStringLiteral("SELECT Oplossing FROM Probleem")).toString(), QStringLiteral("mijn"));
    }
    // After a reload the next save stores without a question: the window is up to date.
    if (!removed && choice == int(Choice::Reload)) {
        Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->setPlainText(QStringLiteral("samen"));
        Save();
        QVERIFY(ConflictDialog::TakeAsked().isEmpty());
        QCOMPARE(Stored(QStringLiteral("Oplossing")), QStringLiteral("samen"));
    }
}

void TestSaveConflict::ownEarlierSaveIsNoConflict()
{
    ShowTheProblem();
    // The first save makes the stored text "eerste" where the window had loaded "oud". The second
    // save stays silent only if the window took its own save as the new state to compare with; had
    // it kept the loaded one, it would see its own change as someone else's.
    for (const QString &text : {QStringLiteral("eerste"), QStringLiteral("tweede")}) {
        Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->setPlainText(text);
        Save();
        QVERIFY(ConflictDialog::TakeAsked().isEmpty());
        QCOMPARE(Stored(QStringLiteral("Oplossing")), text);
    }
}

// The tests use real widgets, so this macro makes a full QApplication for them.
QTEST_MAIN(TestSaveConflict)
#include "tst_saveconflict.moc"
