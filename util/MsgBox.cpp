/*
 * Shows the program's modal boxes, or answers them from a script during tests. Each box function
 * first asks the shared Seam whether answering is on; if so, it records a Shown, takes the next
 * queued answer and returns without creating a widget. Otherwise it runs a Qt dialog over the
 * given parent, or over the active window when there is none. Both paths turn a dismissed question
 * or choice into the same escape result.
 */
#include "util/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <optional>

namespace MsgBox {
namespace {

// The state behind test answering. Answers leave the queue in the order they were added, whichever
// kind of box asks, so a test must queue them in the order the boxes appear.
struct Seam {
    bool answering = false;
    QQueue<QString> answers;
    QList<Shown> shown;
};

Seam &TheSeam()
{
    // Created on first use, so it does not depend on the initialisation order of statics in other
    // source files.
    static Seam seam;
    return seam;
}

std::optional<QString> &GivenTitle()
{
    // The optional keeps "never set" apart from "set to the empty text"; only the first falls back
    // to the application's name.
    static std::optional<QString> title;
    return title;
}

// A caption as it reads: "&Hernoemen" reads "Hernoemen", "&&" reads "&".
QString Visible(const QString &caption)
{
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        // Skips the marker and takes the character after it: "R&&D" reads "R&D". The bound keeps a
        // lone "&" at the end as text instead of reading past the caption.
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}

}  // namespace

QString ProgramTitle()
{
    return GivenTitle() ? *GivenTitle() : QCoreApplication::applicationName();
}

void SetProgramTitle(const QString &title)
{
    GivenTitle() = title;
}

void Show(const QString &text, const QString &title, Icon icon, QWidget *parent)
{
    const QString boxTitle = title.isEmpty() ? ProgramTitle() : title;
    Seam &seam = TheSeam();
    if (seam.answering) {
        seam.shown.append(Shown{false, text, boxTitle, icon, QString(), false, {}, {}});
        // A message box uses up a queued answer too, though it returns nothing. With only "Ja"
        // queued, a message box followed by Ask leaves Ask with the escape answer.
        if (!seam.answers.isEmpty())
            seam.answers.dequeue();
        return;
    }
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, boxTitle, text,
                    QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    box.exec();
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultAnswer, bool masked, QWidget *parent)
{
    Seam &seam = TheSeam();
    if (seam.answering) {
        seam.shown.append(Shown{true, prompt, title, Icon::None, defaultAnswer, masked, {}, {}});
        // The default text is recorded but never returned by itself: an empty queue acts as
        // Cancel.
        return seam.answers.isEmpty() ? QString() : seam.answers.dequeue();
    }
    QInputDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultAnswer);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // Cancel and OK on an empty field both give an empty text, so a caller cannot tell them apart
    // by content.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

Answer Ask(const QString &text, const QString &title, bool withCancel, QWidget *parent, Answer defaultAnswer)
{
    const QString boxTitle = title.isEmpty() ? ProgramTitle() : title;
    QStringList buttons{QStringLiteral("Ja"), QStringLiteral("Nee")};
    if (withCancel)
        buttons << QStringLiteral("Annuleren");
    // What Escape, the close box and an unknown test answer all come down to.
    const Answer escape = withCancel ? Answer::Annuleren : Answer::Nee;
    Seam &seam = TheSeam();
    if (seam.answering) {
        Shown shown{false, text, boxTitle, Icon::None, QString(), false, {}, {}};
        shown.buttons = buttons;
        seam.shown.append(shown);
        const QString answer = seam.answers.isEmpty() ? QString() : seam.answers.dequeue();
        const int index = buttons.indexOf(answer);
        // The position in buttons doubles as the enum value: Ja 0, Nee 1, Annuleren 2. The enum
        // and the list must keep the same order. "Annuleren" without withCancel is not found,
        // gives -1 and so answers Nee.
        return index < 0 ? escape : Answer(index);
    }
    QMessageBox box(QMessageBox::Question, boxTitle, text, QMessageBox::NoButton, parent ? parent : QApplication::activeWindow());
    QPushButton *ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *nee = box.addButton(QStringLiteral("&Nee"), QMessageBox::NoRole);
    QPushButton *annuleren = withCancel ? box.addButton(QStringLiteral("&Annuleren"), QMessageBox::RejectRole) : nullptr;
    // Annuleren can be the default only when its button exists; otherwise the choice falls to Ja.
    box.setDefaultButton(defaultAnswer == Answer::Nee ? nee : defaultAnswer == Answer::Annuleren && annuleren ? annuleren : ja);
    box.setEscapeButton(withCancel ? annuleren : nee);
    box.exec();
    if (box.clickedButton() == ja)
        return Answer::Ja;
    if (box.clickedButton() == nee)
        return Answer::Nee;
    return escape;
}

int AskChoice(const QString &text, const QStringList &buttons, int defaultIndex, int escapeIndex, QWidget *parent)
{
    const QString boxTitle = ProgramTitle();
    Seam &seam = TheSeam();
    if (seam.answering) {
        Shown shown{false, text, boxTitle, Icon::None, QString(), false, {}, {}};
        shown.buttons = buttons;
        seam.shown.append(shown);
        const QString answer = seam.answers.isEmpty() ? QString() : seam.answers.dequeue();
        // Compared with the caption as it reads: "Hernoemen" finds "&Hernoemen". With equal
        // captions the first one wins.
        for (int i = 0; i < buttons.size(); ++i)
            if (Visible(buttons.at(i)) == answer)
                return i;
        // Returned as given, without a range check, so a caller may pass a value such as -1 to
        // recognise a dismissed box.
        return escapeIndex;
    }
    QMessageBox box(QMessageBox::Question, boxTitle, text, QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    // Holds the buttons in the caller's order. The platform may arrange them differently on
    // screen, so the result is looked up here and not by position in the box.
    QList<QPushButton *> pushed;
    for (const QString &caption : buttons)
        pushed << box.addButton(caption, QMessageBox::ActionRole);
    // An index outside the list sets no default button and leaves that choice to Qt.
    if (defaultIndex >= 0 && defaultIndex < pushed.size())
        box.setDefaultButton(pushed.at(defaultIndex));
    if (escapeIndex >= 0 && escapeIndex < pushed.size())
        box.setEscapeButton(pushed.at(escapeIndex));
    box.exec();
    // A null clicked button, or one that is not in the list, gives index -1 and so escapeIndex.
    const int index = pushed.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return index < 0 ? escapeIndex : index;
}

QString ChooseItem(const QString &prompt, const QString &title, const QStringList &items, QWidget *parent)
{
    const QString boxTitle = title.isEmpty() ? ProgramTitle() : title;
    Seam &seam = TheSeam();
    if (seam.answering) {
        Shown shown{true, prompt, boxTitle, Icon::None, QString(), false, {}, {}};
        shown.items = items;
        seam.shown.append(shown);
        const QString answer = seam.answers.isEmpty() ? QString() : seam.answers.dequeue();
        // An answer that is not among the items counts as Annuleren, so a caller never gets a text
        // it did not offer.
        return items.contains(answer) ? answer : QString();
    }
    QDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(boxTitle);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(prompt, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ChooseItemList"));
    list->addItems(items);
    // No row is current or selected at the start, and OK stays disabled until the selection
    // handler below sees a selected item.
    list->setCurrentRow(-1);
    list->clearSelection();
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuleren"), QDialogButtonBox::RejectRole);
    ok->setEnabled(false);
    layout->addWidget(buttons);
    QObject::connect(list, &QListWidget::itemSelectionChanged, ok,
                     [list, ok] { ok->setEnabled(!list->selectedItems().isEmpty()); });
    // A double click accepts the dialog directly, without passing through the OK button.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The selection is checked again because first() below needs a non-empty list.
    if (dialog.exec() != QDialog::Accepted || list->selectedItems().isEmpty())
        return QString();
    return list->selectedItems().first()->text();
}

void SetAnswering(bool on)
{
    Seam &seam = TheSeam();
    seam.answering = on;
    // Switching either way empties both lists, so answers must be queued after answering is turned
    // on, and the recorded boxes taken before it is turned off.
    seam.answers.clear();
    seam.shown.clear();
}

void QueueAnswer(const QString &answer)
{
    TheSeam().answers.enqueue(answer);
}

QList<Shown> TakeShown()
{
    QList<Shown> shown;
    // The swap hands over the records and leaves an empty list, so the next call gives only the
    // boxes recorded since.
    shown.swap(TheSeam().shown);
    return shown;
}

}  // namespace MsgBox
