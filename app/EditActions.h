#pragma once
// The main window's row of buttons for removing, renaming and moving, and the Delete key
// in the problem list. Each action asks what it needs (a confirmation naming what goes, a
// new name, the application to move to), runs one action of kb/KnowledgeEdits and brings
// the list and the boxes up to date; a refusal is shown as a warning.
#include "util/TwipsRect.h"

#include <QObject>
#include <array>

class QPushButton;
class frmHelpQEN;

class EditActions : public QObject {
    Q_OBJECT
public:
    enum ButtonIndex { kRemoveProblem, kRemoveApplication, kRenameApplication, kMoveProblem, kButtonCount };

    // Makes the buttons on window; they start disabled, as the list starts with applications.
    explicit EditActions(frmHelpQEN &window);

    QPushButton *Button(int index) const { return buttons_.at(index); }
    // Enables what fits the list: the application's buttons while its problems are listed,
    // the problem's buttons while one of them is chosen.
    void UpdateButtons();
    // A knowledge base this role may only read: the buttons stay disabled and say why.
    void SetReadOnly(const QString &why);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RemoveProblem();
    void RemoveApplication();
    void RenameApplication();
    void MoveProblem();
    // After a problem went or moved: leaves the search, lists again what the list showed.
    void Relist();
    // Lists the problems of the listed application again, the shown one chosen.
    void RelistProblems();
    // Empties the title, elaboration and solution boxes when they show a problem that is gone.
    void ForgetShownProblemIfGone();
    void Refused(const QString &message);
    template <typename Step>
    void Guarded(Step step);

    frmHelpQEN &window_;
    std::array<QPushButton *, kButtonCount> buttons_{};
    bool readOnly_ = false;
};
