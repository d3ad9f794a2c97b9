// A small program that runs CheckSoftware as a copy of a program would at its start:
// it shows a window with a text box, then checks for another copy. Lines on standard
// output tell the test what happened:
//   ALONE            CheckSoftware returned (no other copy)
//   TYPED <text>     a later copy typed into the text box and pressed Enter
//   BOX <title>|<text>|<warning>   a box this copy showed before it ended
//   ENDING <program title>|<window title>   this copy is about to end itself
//   RETURNED         CheckSoftware returned although another copy runs (a fault)
//   FAILED <number> <message>      CheckSoftware passed a failure on
#include "util/ClassAlgemeen.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

void Say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("HelpQEN test"));
    MsgBox::SetAnswering(true);

    QWidget window;
    window.setObjectName(QStringLiteral("frmHelpQEN"));
    window.setWindowTitle(QStringLiteral("HelpQEN test - Electronische vraagbak QEN"));
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QLineEdit;
    text->setObjectName(QStringLiteral("Text1"));
    layout->addWidget(text);
    window.show();
    window.activateWindow();
    text->setFocus();
    // Activation arrives through the event loop.
    while (QApplication::activeWindow() != &window)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    QObject::connect(text, &QLineEdit::returnPressed, [text] {
        Say(QStringLiteral("TYPED ") + text->text());
        QCoreApplication::quit();
    });

    ClassAlgemeen objAlgemeen(QCoreApplication::applicationDirPath(), QStringLiteral("checksoftware_copy"));
    objAlgemeen.otherCopyTimeoutMs = 10000;
    ClassAlgemeen::SetBeforeCopyEndsForTesting([&window] {
        for (const MsgBox::Shown &box : MsgBox::TakeShown())
            Say(QStringLiteral("BOX %1|%2|%3").arg(box.title, box.text,
                                                   box.icon == MsgBox::Icon::Warning ? QStringLiteral("warning")
                                                                                      : QStringLiteral("none")));
        Say(QStringLiteral("ENDING %1|%2").arg(MsgBox::ProgramTitle(), window.windowTitle()));
    });
    try {
        objAlgemeen.CheckSoftware();
    } catch (const AlgemeenError &error) {
        Say(QStringLiteral("FAILED %1 %2").arg(error.Number()).arg(error.Message()));
        return 2;
    }
    if (!MsgBox::TakeShown().isEmpty()) {
        Say(QStringLiteral("RETURNED after a box"));
        return 3;
    }
    Say(QStringLiteral("ALONE"));
    return app.exec();
}
