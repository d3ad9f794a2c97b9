#include "util/MsgBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <optional>

namespace MsgBox {
namespace {

struct Seam {
    bool answering = false;
    QQueue<QString> answers;
    QList<Shown> shown;
};

Seam &TheSeam()
{
    static Seam seam;
    return seam;
}

std::optional<QString> &GivenTitle()
{
    static std::optional<QString> title;
    return title;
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
        return seam.answers.isEmpty() ? QString() : seam.answers.dequeue();
    }
    QInputDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultAnswer);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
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
    const Answer escape = withCancel ? Answer::Annuleren : Answer::Nee;
    Seam &seam = TheSeam();
    if (seam.answering) {
        Shown shown{false, text, boxTitle, Icon::None, QString(), false, {}, {}};
        shown.buttons = buttons;
        seam.shown.append(shown);
        const QString answer = seam.answers.isEmpty() ? QString() : seam.answers.dequeue();
        const int index = buttons.indexOf(answer);
        return index < 0 ? escape : Answer(index);
    }
    QMessageBox box(QMessageBox::Question, boxTitle, text, QMessageBox::NoButton, parent ? parent : QApplication::activeWindow());
    QPushButton *ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *nee = box.addButton(QStringLiteral("&Nee"), QMessageBox::NoRole);
    QPushButton *annuleren = withCancel ? box.addButton(QStringLiteral("&Annuleren"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(defaultAnswer == Answer::Nee ? nee : defaultAnswer == Answer::Annuleren && annuleren ? annuleren : ja);
    box.setEscapeButton(withCancel ? annuleren : nee);
    box.exec();
    if (box.clickedButton() == ja)
        return Answer::Ja;
    if (box.clickedButton() == nee)
        return Answer::Nee;
    return escape;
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
        return items.contains(answer) ? answer : QString();
    }
    QInputDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(boxTitle);
    dialog.setLabelText(prompt);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuleren"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void SetAnswering(bool on)
{
    Seam &seam = TheSeam();
    seam.answering = on;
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
    shown.swap(TheSeam().shown);
    return shown;
}

}  // namespace MsgBox
