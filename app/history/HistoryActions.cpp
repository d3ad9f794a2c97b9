/*
 * Puts two buttons on the main window that open the history of one problem and the list of removed
 * ones. A click asks the window again which problem is meant, so it follows the choice of that
 * moment. A problem chosen in the list goes before the one in the boxes.
 */
#include "app/history/HistoryActions.h"

#include "app/MainWindowPort.h"
#include "app/history/frmGeschiedenis.h"
#include "app/history/frmVerwijderd.h"

#include <QPushButton>

HistoryActions::HistoryActions(MainWindowPort &window, QWidget *parent) : QObject(parent), window_(window)
{
    history_ = new QPushButton(QStringLiteral("&Geschiedenis"), parent);
    history_->setObjectName(QStringLiteral("History"));
    removed_ = new QPushButton(QStringLiteral("Verwijderde p&roblemen"), parent);
    removed_->setObjectName(QStringLiteral("RemovedProblems"));
    for (QPushButton *button : {history_, removed_})
        button->setAutoDefault(false);
    history_->setEnabled(false);
    connect(history_, &QPushButton::clicked, this, [this] {
        if (const int id = ProblemOfInterest())
            frmGeschiedenis::ShowFor(window_, id);
    });
    connect(removed_, &QPushButton::clicked, this, [this] { frmVerwijderd::ShowFor(window_); });
}

int HistoryActions::ProblemOfInterest() const
{
    if (const std::optional<ChosenProblem> chosen = window_.Chosen())
        return chosen->id;
    // An empty or non-numeric text gives 0, which stands for no problem.
    return window_.CurrentProblem().toInt();
}

void HistoryActions::UpdateButtons()
{
    history_->setEnabled(ProblemOfInterest() > 0);
}
