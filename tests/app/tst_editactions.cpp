// Removing, renaming and moving from the main window, as a user does it: buttons, access
// keys and the Delete key, the questions answered through the message-box seam, over a
// real knowledge-base file.
#include "app/frmHelpQEN.h"
#include "kb/RemovalRecord.h"
#include "platform/clock/DateForms.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace KbFixture;

// Drives the main window over a fresh knowledge base. Qt Test runs init before each data row and
// cleanup after it, so a test starts with the same three applications and three problems and no
// window; it calls Open itself, after any change it wants in the database first. Questions come up
// while the click or key is being handled, so answers are queued beforehand and the boxes are read
// back with MsgBox::TakeShown. Results are compared in the controls and, through Count or a
// separate connection, in the database.
class TestEditActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsFollowTheList();
    void accessKeysAreTheirOwn();
    void removingAProblem_data();
    void removingAProblem();
    void deleteInTheApplicationListRemovesNothing();
    void removingAnApplicationNamesItsProblems_data();
    void removingAnApplicationNamesItsProblems();
    void renamingAnApplication_data();
    void renamingAnApplication();
    void movingAProblem();
    void movingWithNowhereToGo();
    void htmlAfterRemovingDeletesThePage();
    void removingASearchHit();
    void movingASearchHitFromAnotherApplication();
    void questionsNameTheProblemByItsTitle_data();
    void questionsNameTheProblemByItsTitle();

private:
    bool Open();
    template <typename T>
    T *Control(const QString &name) const
    {
        return MainWindowFixture::Control<T>(*window_, name);
    }
    QStringList Entries() const;
    void Choose(const QString &entry);
    // Lists word's problems and shows "afdrukken".
    void ShowPrinting();
    int Count(const QString &statement, const QVariantList &parameters = {});
    // The text List1 shows for a problem: "opslaan" with id 2 is "opslaan [2]".
    QString Entry(const QString &title, int id) const { return QStringLiteral("%1 [%2]").arg(title).arg(id); }

    // Declared before window_, so that the window, which works on the files in it, is destroyed
    // first.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<frmHelpQEN> window_;
    // Ids as init got them from the database; the tests use these instead of assuming numbers.
    int word_ = 0, excel_ = 0, leeg_ = 0;
    int printing_ = 0, saving_ = 0, chart_ = 0;
};

void TestEditActions::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    // Fixes the locale, so that the machine's own setting does not decide how dates look.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
}

void TestEditActions::init()
{
    // From here on message boxes take their answers from the queue instead of waiting for a user.
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
    auto db = dir_->Open();
    // Two problems for word, one for Excel and none for Leeg: one application for each wording of
    // the removal question.
    word_ = AddApplication(*db, QStringLiteral("word"));
    excel_ = AddApplication(*db, QStringLiteral("Excel"));
    leeg_ = AddApplication(*db, QStringLiteral("Leeg"));
    printing_ = AddProblem(*db, word_, QStringLiteral("afdrukken"), QStringLiteral("u"), QStringLiteral("Printer aan"));
    saving_ = AddProblem(*db, word_, QStringLiteral("opslaan"), QString(), QStringLiteral("Schijf vrij"));
    chart_ = AddProblem(*db, excel_, QStringLiteral("Grafiek"), QStringLiteral("g"), QStringLiteral("h"));
}

void TestEditActions::cleanup()
{
    // The window goes before the directory, as it still works on the knowledge base in there.
    window_.reset();
    dir_.reset();
    MsgBox::SetAnswering(false);
}

bool TestEditActions::Open()
{
    return MainWindowFixture::Open(window_, dir_->Path());
}

QStringList TestEditActions::Entries() const
{
    return MainWindowFixture::Entries(*window_);
}

void TestEditActions::Choose(const QString &entry)
{
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
    // A failed check here returns from Choose alone: the test counts as failed but runs on after
    // the call. Demanding exactly one match also catches an entry that is listed twice.
    QVERIFY2(found.size() == 1, qPrintable(entry));
    // A real click in the middle of the entry, so that selection and signals run as they do for a
    // user. The position is relative to the viewport, not to the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
}

void TestEditActions::ShowPrinting()
{
    Choose(QStringLiteral("word"));
    // The entries are waited for, as the next click needs the problems in the list.
    QTRY_COMPARE(Entries(), (QStringList{Entry("afdrukken", printing_), Entry("opslaan", saving_)}));
    Choose(Entry("afdrukken", printing_));
    // Label2 shows the id of the problem in the boxes, so once it matches, the problem has been
    // loaded.
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printing_));
}

int TestEditActions::Count(const QString &statement, const QVariantList &parameters)
{
    // A separate connection reads what is stored in the file, whatever the window shows.
    auto db = dir_->Open();
    return Scalar(*db, statement, parameters).toInt();
}

void TestEditActions::buttonsFollowTheList()
{
    QVERIFY(Open());
    const QStringList problemButtons{"RemoveProblem", "MoveProblem"};
    const QStringList applicationButtons{"RemoveApplication", "RenameApplication"};
    // Gives the states in the order of the names, so that one comparison covers several buttons.
    auto enabled = [this](const QStringList &names) {
        QList<bool> states;
        for (const QString &name : names)
            states << Control<QPushButton>(name)->isEnabled();
        return states;
    };
    // Nothing is chosen yet, so there is no application or problem to work on.
    QCOMPARE(enabled(applicationButtons + problemButtons), (QList<bool>{false, false, false, false}));
    Choose(QStringLiteral("word"));
    QTRY_COMPARE(Entries().size(), 2);
    // Opening word lists its problems: its own buttons come on, while those for a problem wait
    // until one is chosen.
    QCOMPARE(enabled(applicationButtons + problemButtons), (QList<bool>{true, true, false, false}));
    Choose(Entry("opslaan", saving_));
    QTRY_COMPARE(enabled(problemButtons), (QList<bool>{true, true}));
    // Command1_0 goes back to the list of applications, which takes away both choices.
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_0")), Qt::LeftButton);
    QTRY_COMPARE(Entries().size(), 3);
    QCOMPARE(enabled(applicationButtons + problemButtons), (QList<bool>{false, false, false, false}));

    // They stand inside the window, clear of every other control.
    for (const QString &name : applicationButtons + problemButtons) {
        // geometry() is in the window's coordinates, which is why it can be compared with rect()
        // and with the other direct children. Hidden children and separate windows are passed
        // over, since they cover nothing here.
        const QRect place = Control<QPushButton>(name)->geometry();
        QVERIFY2(window_->rect().contains(place), qPrintable(name));
        for (QWidget *other : window_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (other->objectName() != name && other->isVisible() && !other->isWindow())
                QVERIFY2(!place.intersects(other->geometry()), qPrintable(name + QLatin1Char(' ') + other->objectName()));
    }
}

void TestEditActions::accessKeysAreTheirOwn()
{
    QVERIFY(Open());
    QMap<QChar, QString> owners;
    // Takes the character after the ampersand: "&HTML" gives H, stored as h so that upper and
    // lower case count as the same key.
    static const QRegularExpression accessKey(QStringLiteral("&([^&])"));
    for (QPushButton *button : window_->findChildren<QPushButton *>()) {
        const QRegularExpressionMatch match = accessKey.match(button->text());
        if (!match.hasMatch())
            continue;
        const QChar key = match.captured(1).at(0).toLower();
        QVERIFY2(!owners.contains(key), qPrintable(button->text() + QStringLiteral(" and ") + owners.value(key)));
        owners.insert(key, button->text());
    }
    // W removes a problem, A removes an application, N renames an application and P moves a
    // problem.
    for (const char *key : {"w", "a", "n", "p"})
        QVERIFY(owners.contains(QLatin1Char(key[0])));

    // Each key reaches its button from a text box.
    ShowPrinting();
    QSignalSpy moved(Control<QPushButton>(QStringLiteral("MoveProblem")), &QPushButton::clicked);
    // The focus is put in a text box because that is where a key press could be taken as typing.
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setFocus();
    QTest::keyClick(solution, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(moved.count(), 1);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    // word is not offered, since the problem is already there.
    QCOMPARE(shown[0].items, (QStringList{"Excel", "Leeg"}));
    // The text is unchanged: the key press went to the button and left no character behind.
    QCOMPARE(solution->toPlainText(), QStringLiteral("Printer aan"));
}

void TestEditActions::removingAProblem_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::newRow("button, Ja") << "button" << "Ja";
    QTest::newRow("Delete key, Ja") << "delete" << "Ja";
    QTest::newRow("access key, Ja") << "alt" << "Ja";
    QTest::newRow("Delete key, Nee") << "delete" << "Nee";
    // An empty answer stands for a box closed without choosing a button.
    QTest::newRow("box closed") << "button" << "";
}

void TestEditActions::removingAProblem()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QVERIFY(Open());
    ShowPrinting();
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    // Queued before the click or key, because the question is asked and answered while that event
    // is handled.
    MsgBox::QueueAnswer(answer);
    if (how == QLatin1String("button")) {
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("RemoveProblem")), Qt::LeftButton);
    } else if (how == QLatin1String("delete")) {
        // Delete acts on the list, so the list needs the focus first.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
    } else {
        QTest::keyClick(list, Qt::Key_W, Qt::AltModifier);
    }
    QList<MsgBox::Shown> shown;
    // TakeShown empties its record, so the results are added up: a box picked up in one round of
    // the wait is still there in the next.
    QTRY_VERIFY(!(shown += MsgBox::TakeShown()).isEmpty());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Het probleem \"afdrukken\" verwijderen?"));
    QCOMPARE(shown[0].buttons, (QStringList{"Ja", "Nee"}));

    // Only Ja removes; Nee and a closed box must both leave everything as it was.
    const bool removed = answer == QLatin1String("Ja");
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Probleem WHERE ProbleemID = ?"), {printing_}), removed ? 0 : 1);
    if (removed) {
        QCOMPARE(Entries(), QStringList{Entry("opslaan", saving_)});
        // The boxes no longer show it; the application stays in the box and the list.
        QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_1"))->text(), QString());
        QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->toPlainText(), QString());
        QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString());
        QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("word"));
        auto db = dir_->Open();
        // The removal leaves the name of the problem's page on record, from which a later HTML run
        // knows what to delete.
        QCOMPARE(kb::RemovedPages(*db), QStringList{kb::ProblemPageName(printing_)});
        // Emptied by the program: leaving asks nothing.
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_0")), Qt::LeftButton);
        QCOMPARE(MsgBox::TakeShown().size(), 0);
    } else {
        QCOMPARE(Entries(), (QStringList{Entry("afdrukken", printing_), Entry("opslaan", saving_)}));
        QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->toPlainText(), QStringLiteral("Printer aan"));
        // After a refusal the entry is still the current one, so the user can go on from there.
        QCOMPARE(list->currentRow(), 0);
    }
}

void TestEditActions::deleteInTheApplicationListRemovesNothing()
{
    QVERIFY(Open());
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // Gives a box or removal that comes late the time to appear before its absence is checked.
    QTest::qWait(20);
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "word"}));
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Probleem")), 3);
}

void TestEditActions::removingAnApplicationNamesItsProblems_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("problemsLeft");
    // What is left of the three problems: 3 - 2 = 1 for word, 3 - 1 = 2 for Excel and 3 - 0 = 3
    // for Leeg.
    QTest::newRow("two problems") << "word" << "De applicatie \"word\" verwijderen, met de 2 problemen ervan?" << 1;
    QTest::newRow("one problem") << "Excel" << "De applicatie \"Excel\" verwijderen, met het ene probleem ervan?" << 2;
    QTest::newRow("none") << "Leeg" << "De applicatie \"Leeg\" heeft geen problemen. Verwijderen?" << 3;
}

void TestEditActions::removingAnApplicationNamesItsProblems()
{
    QFETCH(QString, application);
    QFETCH(QString, question);
    QFETCH(int, problemsLeft);
    QVERIFY(Open());
    Choose(application);
    QTRY_COMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), application);

    // Refused by button first and then confirmed by access key, so that both ways in are tried on
    // the same application.
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("RemoveApplication")), Qt::LeftButton);
    QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, question);
    // Still three: the refusal removed nothing.
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Applicatie")), 3);

    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    QTest::keyClick(window_.get(), Qt::Key_A, Qt::AltModifier);
    QStringList remaining{"Excel", "Leeg", "word"};
    remaining.removeAll(application);
    // After the removal the window is back at the list of applications, without the one that went.
    QTRY_COMPARE(Entries(), remaining);
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QString());
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Applicatie WHERE ApplicatieNaam = ?"), {application}), 0);
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Probleem")), problemsLeft);
    // One box, from the second attempt; those of the first were already taken.
    QCOMPARE(MsgBox::TakeShown().size(), 1);
}

void TestEditActions::renamingAnApplication_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("named");    // the application's name afterwards
    QTest::addColumn<QString>("warning");  // part of the refusal shown, or empty
    QTest::newRow("new name") << "Word 2024" << "Word 2024" << "";
    // A name that differs only in case from the application's own is no clash, and the new case is
    // stored.
    QTest::newRow("own name, other case") << "WORD" << "WORD" << "";
    // Names are compared without regard to case, so "excel" clashes with Excel. The warning quotes
    // the stored spelling and word keeps its name.
    QTest::newRow("another's name, other case") << "excel" << "word" << "'Excel'";
    QTest::newRow("cancelled") << "" << "word" << "";
}

void TestEditActions::renamingAnApplication()
{
    QFETCH(QString, answer);
    QFETCH(QString, named);
    QFETCH(QString, warning);
    QVERIFY(Open());
    ShowPrinting();
    MsgBox::QueueAnswer(answer);
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("RenameApplication")), Qt::LeftButton);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    // One input box, and a warning after it when the name is refused.
    QCOMPARE(shown.size(), warning.isEmpty() ? 1 : 2);
    QVERIFY(shown[0].input);
    QCOMPARE(shown[0].text, QStringLiteral("Nieuwe naam voor de applicatie \"word\":"));
    QCOMPARE(shown[0].defaultAnswer, QStringLiteral("word"));
    if (!warning.isEmpty()) {
        QCOMPARE(shown[1].icon, MsgBox::Icon::Warning);
        QVERIFY2(shown[1].text.contains(warning), qPrintable(shown[1].text));
    }
    // Name and id are asked for together: the row itself was renamed, not replaced by a new one.
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Applicatie WHERE ApplicatieNaam = ? AND ApplicatieID = ?"),
                   {named, word_}),
             1);
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), named);
    // The problem list and the shown problem stay; nothing is left to save.
    QCOMPARE(Entries(), (QStringList{Entry("afdrukken", printing_), Entry("opslaan", saving_)}));
    QCOMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(printing_));
    // True without a box means that the window sees no unsaved change after the rename.
    QVERIFY(window_->ConfirmLeavingProblem());
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    // A second rename works on the new name.
    MsgBox::QueueAnswer(QStringLiteral("Tekst"));
    // The second rename goes by access key, and its default answer shows whether the window holds
    // the name from the first: "Word 2024" in the first row, still "word" where the first was
    // refused or cancelled.
    QTest::keyClick(window_.get(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("Tekst"));
    QCOMPARE(MsgBox::TakeShown().first().defaultAnswer, named);
    // Alt+L goes back to the applications, where the new name has to appear too.
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(Entries(), (QStringList{"Excel", "Leeg", "Tekst"}));
}

void TestEditActions::movingAProblem()
{
    QVERIFY(Open());
    ShowPrinting();
    // Typed and not saved: the move keeps what was typed.
    auto *solution = Control<QPlainTextEdit>(QStringLiteral("Text1_3"));
    solution->setFocus();
    // The cursor starts at the beginning, so the box now reads "Eerst: Printer aan".
    QTest::keyClicks(solution, QStringLiteral("Eerst: "));

    // Cancels the choice of an application, so no confirmation follows and one box is shown.
    MsgBox::QueueAnswer(QString());
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("MoveProblem")), Qt::LeftButton);
    QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Naar welke applicatie moet het probleem \"afdrukken\"?"));
    QCOMPARE(shown[0].items, (QStringList{"Excel", "Leeg"}));
    QCOMPARE(Count(QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {printing_}), word_);

    // The choice is confirmed, naming both applications; Nee moves nothing.
    MsgBox::QueueAnswer(QStringLiteral("Leeg"));
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("MoveProblem")), Qt::LeftButton);
    shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text,
             QStringLiteral("Het probleem \"afdrukken\" verplaatsen van \"word\" naar \"Leeg\"?"));
    QCOMPARE(Count(QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {printing_}), word_);

    // Answers are used in the order they were queued: first the application, then the
    // confirmation.
    MsgBox::QueueAnswer(QStringLiteral("Leeg"));
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("MoveProblem")), Qt::LeftButton);
    QCOMPARE(MsgBox::TakeShown().size(), 2);
    QCOMPARE(Count(QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {printing_}), leeg_);
    QCOMPARE(Entries(), QStringList{Entry("opslaan", saving_)});
    // The box names the application that is listed, as the next problem chosen belongs to it.
    QCOMPARE(Control<QLineEdit>(QStringLiteral("Text1_0"))->text(), QStringLiteral("word"));
    QCOMPARE(solution->toPlainText(), QStringLiteral("Eerst: Printer aan"));

    // Saving now changes the moved problem, which stays where it went.
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("Command1_2")), Qt::LeftButton);
    auto db = dir_->Open();
    // Text and application are joined as "text|id", so that one comparison shows both that the
    // typed text was saved and that the save did not put the problem back under word.
    QCOMPARE(Scalar(*db, QStringLiteral("SELECT Oplossing || '|' || ApplicatieID FROM Probleem WHERE ProbleemID = ?"),
                    {printing_}).toString(),
             QStringLiteral("Eerst: Printer aan|%1").arg(leeg_));
    // Still three: the save updated the moved problem instead of adding a new one.
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Probleem")), 3);
}

void TestEditActions::movingWithNowhereToGo()
{
    {
        // Leaves word as the sole application. The block ends the connection before the window
        // opens.
        auto db = dir_->Open();
        db->Execute(QStringLiteral("DELETE FROM Probleem WHERE ApplicatieID <> ?"), {word_});
        db->Execute(QStringLiteral("DELETE FROM Applicatie WHERE ApplicatieID <> ?"), {word_});
    }
    QVERIFY(Open());
    ShowPrinting();
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("MoveProblem")), Qt::LeftButton);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    // The warning comes in place of the choice, so there is no empty list to choose from.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(shown[0].text.contains(QStringLiteral("geen andere applicatie")));
}

void TestEditActions::htmlAfterRemovingDeletesThePage()
{
    const QString site = dir_->FilePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    {
        auto db = dir_->Open();
        // Points the run at the temporary site directory, where the test looks for the pages.
        db->Execute(QStringLiteral("INSERT INTO Instellingen (htmldirectory, ftpdirectory, ftp, Verwerking, paginaheader, "
                                   "paginafooter, indexheader, indexfooter) VALUES (?, '\\', 0, '2000-01-01', '', '', '', '')"),
                    {site});
    }
    QVERIFY(Open());
    // The first run puts the page of Grafiek on disk, so that the second has something to delete.
    QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(QFile::exists(site + QStringLiteral("/qen%1.html").arg(chart_)));
    Choose(QStringLiteral("Excel"));
    QTRY_COMPARE(Entries(), QStringList{Entry("Grafiek", chart_)});
    Choose(Entry("Grafiek", chart_));
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // Grafiek was Excel's one problem, so its list is now empty.
    QTRY_COMPARE(Entries(), QStringList());

    // Cleared so that a text left by the first run cannot end the wait below before the second run
    // is done.
    Control<QLabel>(QStringLiteral("Label3"))->clear();
    QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
    // Excel, left without problems, loses its page and its line on the index.
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label3"))->text(), QStringLiteral("Applicaties: 2"));
    QVERIFY(!QFile::exists(site + QStringLiteral("/qen%1.html").arg(chart_)));
    QVERIFY(!QFile::exists(site + QStringLiteral("/appl%1.html").arg(excel_)));
    QVERIFY(QFile::exists(site + QStringLiteral("/appl%1.html").arg(word_)));
    QVERIFY(!ReadFileBytes(site + QStringLiteral("/index.html")).contains(QStringLiteral("appl%1.html").arg(excel_).toLatin1()));
    auto db = dir_->Open();
    // Its page stays on the record, so that later runs leave it off the index too.
    QCOMPARE(kb::RemovedPages(*db), QStringList{QStringLiteral("appl%1.html").arg(excel_)});
}

void TestEditActions::removingASearchHit()
{
    QVERIFY(Open());
    auto *search = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("grafiek"));
    // A hit reads as title, application and id, because hits from different applications stand in
    // one list. The search for "grafiek" finds "Grafiek", so case does not matter.
    const QString hit = QStringLiteral("Grafiek \u2014 Excel [%1]").arg(chart_);
    QTRY_COMPARE(Entries(), QStringList{hit});
    // Hits are problems: nothing is chosen yet, and no application is listed.
    for (const char *name : {"RemoveProblem", "MoveProblem", "RemoveApplication", "RenameApplication"})
        QVERIFY2(!Control<QPushButton>(QString::fromLatin1(name))->isEnabled(), name);
    Choose(hit);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(chart_));
    // Choosing a hit turns on the problem buttons, but the application buttons stay off, since the
    // list still shows hits and not an application.
    QVERIFY(Control<QPushButton>(QStringLiteral("RemoveProblem"))->isEnabled());
    QVERIFY(!Control<QPushButton>(QStringLiteral("RemoveApplication"))->isEnabled());

    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    auto *list = Control<QListWidget>(QStringLiteral("List1"));
    // Takes the focus out of the search box, where Delete would edit the search text.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Het probleem \"Grafiek\" verwijderen?"));
    QCOMPARE(Count(QStringLiteral("SELECT count(*) FROM Probleem WHERE ProbleemID = ?"), {chart_}), 0);
    // The search is over; the list is the one it was, without what went.
    QCOMPARE(search->text(), QString());
    // The applications were listed before the search began, and all three are still there, Excel
    // without problems included.
    QCOMPARE(Entries(), (QStringList{"Excel", "Leeg", "word"}));
    QCOMPARE(Control<QPlainTextEdit>(QStringLiteral("Text1_3"))->toPlainText(), QString());
}

void TestEditActions::movingASearchHitFromAnotherApplication()
{
    QVERIFY(Open());
    // Lists word first, so that the listed application differs from the one the hit belongs to.
    Choose(QStringLiteral("word"));
    QTRY_VERIFY(Entries().contains(Entry("opslaan", saving_)));
    auto *search = Control<QLineEdit>(QStringLiteral("txtZoeken"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("grafiek"));
    const QString hit = QStringLiteral("Grafiek \u2014 Excel [%1]").arg(chart_);
    QTRY_COMPARE(Entries(), QStringList{hit});
    // word was open, but during a search it cannot be renamed.
    QVERIFY(!Control<QPushButton>(QStringLiteral("RenameApplication"))->isEnabled());
    Choose(hit);
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(chart_));

    // The hit's own application is the one it cannot go to.
    MsgBox::QueueAnswer(QStringLiteral("word"));
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("MoveProblem")), Qt::LeftButton);
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 2);
    // The question has to name Excel, where the problem is stored, and not word, which was listed
    // before the search.
    QVERIFY(shown[1].text.contains(QStringLiteral("van \"Excel\" naar \"word\"")));
    QCOMPARE(shown[0].items, (QStringList{"Leeg", "word"}));
    QCOMPARE(Count(QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {chart_}), word_);
    QCOMPARE(search->text(), QString());
    // Back in word's list, with the moved problem in its place by title. Case is ignored in the
    // order: otherwise the capital G would come before "afdrukken".
    QCOMPARE(Entries(), (QStringList{Entry("afdrukken", printing_), Entry("Grafiek", chart_), Entry("opslaan", saving_)}));
    // The moved problem is also the current entry, so the user sees where it went.
    QCOMPARE(Control<QListWidget>(QStringLiteral("List1"))->currentItem()->text(), Entry("Grafiek", chart_));
}

void TestEditActions::questionsNameTheProblemByItsTitle_data()
{
    QTest::addColumn<bool>("searched");
    QTest::newRow("from the application's problems") << false;
    QTest::newRow("from the search hits") << true;
}

void TestEditActions::questionsNameTheProblemByItsTitle()
{
    // A title with a bracketed number of its own: only the list's id is left off.
    QFETCH(bool, searched);
    int id = 0;
    {
        auto db = dir_->Open();
        // Added before the window opens, so it is there when the window loads.
        id = AddProblem(*db, excel_, QStringLiteral("Melding [12] bij opstarten"), QStringLiteral("m"), QStringLiteral("n"));
    }
    QVERIFY(Open());
    if (searched) {
        auto *search = Control<QLineEdit>(QStringLiteral("txtZoeken"));
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("opstarten"));
        // Suppose the id is 4: the entry ends in "Excel [4]" and the title holds "[12]". The
        // questions must drop the application and the 4 but keep the 12.
        const QString hit = QStringLiteral("Melding [12] bij opstarten \u2014 Excel [%1]").arg(id);
        QTRY_COMPARE(Entries(), QStringList{hit});
        Choose(hit);
    } else {
        Choose(QStringLiteral("Excel"));
        QTRY_VERIFY(Entries().contains(Entry(QStringLiteral("Melding [12] bij opstarten"), id)));
        Choose(Entry(QStringLiteral("Melding [12] bij opstarten"), id));
    }
    QTRY_COMPARE(Control<QLabel>(QStringLiteral("Label2"))->text(), QString::number(id));
    const QString quoted = QStringLiteral("\"Melding [12] bij opstarten\"");

    // Refused, so that the problem is still there for the question about moving.
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("RemoveProblem")), Qt::LeftButton);
    QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Het probleem %1 verwijderen?").arg(quoted));

    MsgBox::QueueAnswer(QStringLiteral("Leeg"));
    MsgBox::QueueAnswer(QStringLiteral("Nee"));
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("MoveProblem")), Qt::LeftButton);
    shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Naar welke applicatie moet het probleem %1?").arg(quoted));
    // The target was chosen but the move refused, so the count below still finds the problem under
    // Excel.
    QCOMPARE(shown[1].text, QStringLiteral("Het probleem %1 verplaatsen van \"Excel\" naar \"Leeg\"?").arg(quoted));
    QCOMPARE(Count(QStringLiteral("SELECT ApplicatieID FROM Probleem WHERE ProbleemID = ?"), {id}), excel_);
}

QTEST_MAIN(TestEditActions)
#include "tst_editactions.moc"
