/*
 * Keeps the id in Label2 and the remembered texts in step with what the four boxes hold. The
 * remembered texts tell typed changes from filled ones. A changed title clears Label2 by signal,
 * so code that shows a problem sets the id after the title.
 */
#include "app/ProblemBoxes.h"

#include "util/LineEnds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

ProblemBoxes::ProblemBoxes(const MainControls &controls, QObject *parent) : QObject(parent), c_(controls)
{
    connect(c_.Text1_1, &QLineEdit::textChanged, this, [this] { Text1_Change(1); });
}

std::optional<kb::ShownProblem> ProblemBoxes::ShowEntry(dao::Database &db, const QString &entry,
                                                        const std::optional<QString> &applicationName)
{
    if (applicationName)
        c_.Text1_0->setText(*applicationName);
    // A changed title runs Text1_Change at once and empties Label2; set before this line, the new
    // id would be lost.
    c_.Text1_1->setText(entry);
    const int id = kb::ParseProblemID(entry);
    const std::optional<kb::ShownProblem> problem = kb::ReadProblem(db, id);
    SetText1(2, problem ? ToBoxLineEnds(problem->elaboration) : QString());
    SetText1(3, problem ? ToBoxLineEnds(problem->solution) : QString());
    SetCurrentProblem(problem ? QString::number(id) : QString());
    // Last, so that the snapshot takes in all four boxes as they are now.
    Stored();
    return problem;
}

void ProblemBoxes::Clear()
{
    for (int i = 0; i < 4; ++i)
        SetText1(i, QString());
    Stored();
}

void ProblemBoxes::ForgetProblem()
{
    // Starts at 1: the application box keeps its text, and an unsaved edit there still counts as
    // typed.
    for (int i = 1; i < 4; ++i)
        Fill(i, QString());
    // Needed even after box 1 was emptied: a title that was already empty sends no change signal.
    SetCurrentProblem(QString());
}

UnsavedChanges::Texts ProblemBoxes::Texts() const
{
    return {c_.Text1_0->text(), c_.Text1_1->text(), c_.Text1_2->toPlainText(), c_.Text1_3->toPlainText()};
}

void ProblemBoxes::Fill(int index, const QString &text)
{
    SetText1(index, text);
    unsaved_.RememberBox(index, text);
}

QString ProblemBoxes::CurrentProblem() const
{
    return c_.Label2->text();
}

void ProblemBoxes::SetCurrentProblem(const QString &text)
{
    c_.Label2->setText(text);
    emit CurrentChanged();
}

void ProblemBoxes::SetText1(int index, const QString &text)
{
    switch (index) {
    case 0: c_.Text1_0->setText(text); break;
    case 1: c_.Text1_1->setText(text); break;
    case 2: c_.Text1_2->setPlainText(text); break;
    case 3: c_.Text1_3->setPlainText(text); break;
    default: break;
    }
}

void ProblemBoxes::Text1_Change(int Index)
{
    // Editing the title, or replacing it, forgets the problem shown.
    if (Index == 1)
        SetCurrentProblem(QString());
}
