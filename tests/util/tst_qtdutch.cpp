// Qt's standard buttons and menus in Dutch once the translation is installed, as the
// program installs it at start.
#include "util/QtDutch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Returns the menu's texts without separators, access key marks and the shortcut that follows a
// tab, so "Cu&t\tCtrl+X" would give "Cut". It deletes the menu, because createStandardContextMenu
// leaves that to its caller; the pointer is dead afterwards.
QStringList ActionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    delete menu;
    return texts;
}

}  // namespace

class TestQtDutch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textBoxMenus_data();
    void textBoxMenus();
    void dialogButtons_data();
    void dialogButtons();
    void inputBoxCancelIsDutch();
};

void TestQtDutch::initTestCase()
{
    // Qt Test calls initTestCase before the other slots, so the widgets they make are built with
    // the translation in place. If this fails, the other tests do not run.
    const Status installed = InstallQtDutch(*qApp);
    QVERIFY2(installed, qPrintable(installed.message()));
}

void TestQtDutch::textBoxMenus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("one-line box") << "line";
    QTest::newRow("multi-line box") << "plain";
}

void TestQtDutch::textBoxMenus()
{
    QFETCH(QString, kind);
    QLineEdit line(QStringLiteral("tekst"));
    QPlainTextEdit plain(QStringLiteral("tekst"));
    line.selectAll();
    plain.selectAll();
    // Just the menu of the row's own kind is made, and ActionTexts takes it over.
    const QStringList texts =
        ActionTexts(kind == QLatin1String("line") ? line.createStandardContextMenu() : plain.createStandardContextMenu());
    // The literals are bytes, and fromUtf8 is needed for the ë of "Kopiëren".
    for (const char *expected : {"Ongedaan maken", "Knippen", "Kopiëren", "Plakken", "Alles selecteren"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(QStringLiteral(", "))));
    QVERIFY(!texts.contains(QStringLiteral("Cut")));
}

void TestQtDutch::dialogButtons_data()
{
    // The button is kept as an int, a type that a test column takes without further registration,
    // and is cast back where it is used.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Annuleren";
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "Ja";
    QTest::newRow("No") << int(QDialogButtonBox::No) << "Nee";
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << "Opslaan";
}

void TestQtDutch::dialogButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    // The box holds the row's button alone, so button() below finds it and does not return null.
    QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
    QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text().remove(QLatin1Char('&')), text);
}

void TestQtDutch::inputBoxCancelIsDutch()
{
    // The box the program asks a password or a link target with.
    QInputDialog dialog;
    dialog.setTextEchoMode(QLineEdit::Password);
    // The dialog builds its buttons when it is shown, so the search for them comes after this.
    // show() returns at once and waits for no answer.
    dialog.show();
    QStringList texts;
    // The buttons are searched by type because the dialog has no call that returns them. The
    // access key mark is dropped, so the test does not depend on which letter carries it.
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        texts << button->text().remove(QLatin1Char('&'));
    QVERIFY2(texts.contains(QStringLiteral("Annuleren")), qPrintable(texts.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestQtDutch)
#include "tst_qtdutch.moc"
