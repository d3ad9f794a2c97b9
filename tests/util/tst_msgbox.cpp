// The real boxes, as a user meets them (the tests of the windows answer them through the
// seam instead): a choice starts with nothing chosen, so Enter alone chooses nothing; a
// question with its own buttons answers Enter and Escape as asked.
#include "util/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Runs act on the box once it is open; the box's own event loop runs it. A box that act
// left open (a check failed) is closed, so the test ends instead of waiting.
void WhenOpen(std::function<void(QWidget *box)> act)
{
    QTimer::singleShot(0, qApp, [act] {
        QPointer<QDialog> box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        act(box);
        if (box && box->isVisible())
            box->reject();
    });
}

}  // namespace

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void choiceStartsWithNothingChosen();
    void choiceCancelled();
    void askChoiceAnswers_data();
    void askChoiceAnswers();
};

void TestMsgBox::choiceStartsWithNothingChosen()
{
    bool checked = false;
    WhenOpen([&](QWidget *box) {
        QVERIFY(box);
        auto *list = box->findChild<QListWidget *>(QStringLiteral("ChooseItemList"));
        QVERIFY(list);
        QVERIFY(list->selectedItems().isEmpty());
        QAbstractButton *ok = box->findChild<QDialogButtonBox *>()->buttons().first();
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(box, Qt::Key_Return);  // chooses nothing, and the box stays
        QVERIFY(box->isVisible());
        list->setCurrentRow(1);
        QVERIFY(ok->isEnabled());
        checked = true;
        ok->click();
    });
    QCOMPARE(MsgBox::ChooseItem(QStringLiteral("Naar welke applicatie?"), QStringLiteral("t"),
                                {QStringLiteral("Excel"), QStringLiteral("Word")}),
             QStringLiteral("Word"));
    QVERIFY(checked);
}

void TestMsgBox::choiceCancelled()
{
    WhenOpen([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(MsgBox::ChooseItem(QStringLiteral("Naar welke applicatie?"), QStringLiteral("t"),
                                {QStringLiteral("Excel"), QStringLiteral("Word")}),
             QString());
}

void TestMsgBox::askChoiceAnswers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter: the default") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("Escape: the escape button") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 2;
    QTest::newRow("Alt+H: the access key of &Hernoemen") << int(Qt::Key_H) << int(Qt::AltModifier) << 0;
    QTest::newRow("Alt+N: the access key of &Nieuw probleem") << int(Qt::Key_N) << int(Qt::AltModifier) << 1;
}

void TestMsgBox::askChoiceAnswers()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QStringList captions;
    WhenOpen([&](QWidget *box) {
        for (QAbstractButton *button : box->findChildren<QPushButton *>())
            captions << button->text();
        QVERIFY(QTest::qWaitForWindowActive(box));  // access keys work in the active window only
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!box->isVisible());  // an access key clicks as the mouse does, drawn pressed first
    });
    QCOMPARE(MsgBox::AskChoice(QStringLiteral("Hoe?"),
                               {QStringLiteral("&Hernoemen"), QStringLiteral("&Nieuw probleem"), QStringLiteral("Annuleren")},
                               1, 2),
             answer);
    captions.sort();
    QCOMPARE(captions, (QStringList{"&Hernoemen", "&Nieuw probleem", "Annuleren"}));
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
