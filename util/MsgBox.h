#pragma once
// The modal message and input boxes of the program. Tests switch them to answering
// themselves: each box is then recorded and answered from a queue instead of shown.
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace MsgBox {

enum class Icon { None, Warning };

// A box with only an OK button. An empty title gives the program's title.
void Show(const QString &text, const QString &title = QString(), Icon icon = Icon::None, QWidget *parent = nullptr);

// An input box with OK and Cancel; the empty text on Cancel. masked hides what is typed.
QString InputBox(const QString &prompt, const QString &title, const QString &defaultAnswer = QString(),
                 bool masked = false, QWidget *parent = nullptr);

// A question with the buttons "Ja" and "Nee", and "Annuleren" when withCancel; Enter
// answers defaultAnswer. Escape and the close box answer Annuleren, or Nee when there is
// no Annuleren.
enum class Answer { Ja, Nee, Annuleren };
Answer Ask(const QString &text, const QString &title = QString(), bool withCancel = false, QWidget *parent = nullptr,
           Answer defaultAnswer = Answer::Ja);

// A question with buttons of its own captions ("&" before a caption's access key); returns
// the index of the one pressed, or escapeIndex for Escape and the close box. Enter answers
// defaultIndex.
int AskChoice(const QString &text, const QStringList &buttons, int defaultIndex, int escapeIndex,
              QWidget *parent = nullptr);

// A list to choose one of items from, with OK and Annuleren; the empty text on Annuleren.
// Nothing is chosen at first, so Enter alone chooses nothing.
QString ChooseItem(const QString &prompt, const QString &title, const QStringList &items, QWidget *parent = nullptr);

// The program's title: the title of boxes without one of their own. It is the
// application's name until SetProgramTitle gives another (the empty text included).
QString ProgramTitle();
void SetProgramTitle(const QString &title);

// --- for tests ---
struct Shown {
    bool input = false;
    QString text;
    QString title;
    Icon icon = Icon::None;
    QString defaultAnswer;
    bool masked = false;
    QStringList buttons;  // of a question: "Ja", "Nee" and perhaps "Annuleren"; of AskChoice as given
    QStringList items;    // of a choice
};
// While on, no box is shown: each is recorded, and an input box takes the next queued
// answer (the empty text when none is queued). A question takes the next queued answer
// as the button's text as it reads ("Ja", "Nee", "Hernoemen" for "&Hernoemen"), a
// choice as the item; anything else, or nothing queued, answers as Escape does.
void SetAnswering(bool on);
void QueueAnswer(const QString &answer);
QList<Shown> TakeShown();

}  // namespace MsgBox
