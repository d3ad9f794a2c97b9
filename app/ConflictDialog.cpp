/*
 * Puts a save conflict to the user as a warning with three buttons and turns the clicked one into
 * a Choice, adding the word difference as detailed text when the other's version is given and
 * differs. After SetAnswering(true) the same call builds no box: it records the question in asked
 * and answers it from queued. The mode and both lists are shared by all callers, so a test
 * switches the mode on first and queues its choices after that.
 */
#include "app/ConflictDialog.h"

#include "kb/WordDiff.h"
#include "util/MsgBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace ConflictDialog {
namespace {

bool answering = false;
QList<Choice> queued;
QStringList asked;

QString Text(kb::SaveConflict conflict)
{
    if (conflict == kb::SaveConflict::RemovedMeanwhile)
        return kb::kRemovedMeanwhile
               + QStringLiteral("\n\nOverschrijven: uw tekst wordt als nieuw probleem bewaard.\n"
                                "Opnieuw laden: het probleem verdwijnt ook hier; uw tekst vervalt.\n"
                                "Annuleren: er wordt niets bewaard; uw tekst blijft staan.");
    return kb::kChangedMeanwhile
           + QStringLiteral("\n\nOverschrijven: uw tekst wordt bewaard in plaats van die van de ander.\n"
                            "Opnieuw laden: de tekst van de ander wordt getoond; uw wijzigingen vervallen.\n"
                            "Annuleren: er wordt niets bewaard; uw tekst blijft staan.");
}

}  // namespace

// Compares the texts pairwise by index, so names, before and after must keep the same order. Equal
// texts add nothing: with just the solution changed the result is one part headed Oplossing, and
// with no change it is empty, which Ask takes as nothing to show.
QString Difference(const kb::ShownProblem &theirs, const kb::ProblemTexts &mine)
{
    const QString names[] = {QStringLiteral("Probleem"), QStringLiteral("Uitwerking"), QStringLiteral("Oplossing")};
    const QString before[] = {theirs.title, theirs.elaboration, theirs.solution};
    const QString after[] = {mine.title, mine.elaboration, mine.solution};
    QStringList parts;
    for (int i = 0; i < 3; ++i)
        if (before[i] != after[i])
            parts << names[i] + QStringLiteral(":\n") + kb::DiffAsText(kb::WordDiff(before[i], after[i]));
    return parts.join(QStringLiteral("\n\n"));
}

Choice Ask(kb::SaveConflict conflict, QWidget *parent, const std::optional<kb::ShownProblem> &theirs,
           const kb::ProblemTexts &mine)
{
    const QString text = Text(conflict);
    const QString difference = theirs ? Difference(*theirs, mine) : QString();
    // The question is recorded before the queue is looked at, so one that finds no queued choice
    // still turns up in TakeAsked.
    if (answering) {
        asked << (difference.isEmpty() ? text : text + QStringLiteral("\n\n") + difference);
        return queued.isEmpty() ? Choice::Cancel : queued.takeFirst();
    }
    QMessageBox box(QMessageBox::Warning, MsgBox::ProgramTitle(), text, QMessageBox::NoButton, parent);
    QPushButton *overwrite = box.addButton(QStringLiteral("&Overschrijven"), QMessageBox::AcceptRole);
    QPushButton *reload = box.addButton(QStringLiteral("Opnieuw &laden"), QMessageBox::ResetRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Annuleren"), QMessageBox::RejectRole);
    if (!difference.isEmpty()) {
        // The other's words that one's own save would take away, and one's own that come.
        box.setDetailedText(QStringLiteral("Verschil tussen de tekst van de ander en de uwe "
                                           "([-weg-] {+erbij+}):\n\n") + difference);
    }
    // Enter and Escape both lead to Cancel, so a hasty key neither overwrites the other's text nor
    // drops one's own.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return Choice::Overwrite;
    if (box.clickedButton() == reload)
        return Choice::Reload;
    return Choice::Cancel;
}

// Empties both lists whether turned on or off, so choices queued before this call are lost.
void SetAnswering(bool on)
{
    answering = on;
    queued.clear();
    asked.clear();
}

void QueueChoice(Choice choice) { queued << choice; }

QStringList TakeAsked()
{
    const QStringList taken = asked;
    asked.clear();
    return taken;
}

}  // namespace ConflictDialog
