#include "util/MsgBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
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
        seam.shown.append(Shown{false, text, boxTitle, icon, QString(), false});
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
        seam.shown.append(Shown{true, prompt, title, Icon::None, defaultAnswer, masked});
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
