#include "app/ConflictDialog.h"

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

Choice Ask(kb::SaveConflict conflict, QWidget *parent)
{
    const QString text = Text(conflict);
    if (answering) {
        asked << text;
        return queued.isEmpty() ? Choice::Cancel : queued.takeFirst();
    }
    QMessageBox box(QMessageBox::Warning, MsgBox::ProgramTitle(), text, QMessageBox::NoButton, parent);
    QPushButton *overwrite = box.addButton(QStringLiteral("&Overschrijven"), QMessageBox::AcceptRole);
    QPushButton *reload = box.addButton(QStringLiteral("Opnieuw &laden"), QMessageBox::ResetRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Annuleren"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return Choice::Overwrite;
    if (box.clickedButton() == reload)
        return Choice::Reload;
    return Choice::Cancel;
}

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
