#pragma once
// The main window's buttons for removing, renaming and moving, and the Delete key in the
// problem list. Each action asks what it needs (a confirmation naming what goes, a new
// name, the application to move to), runs one action of kb/KnowledgeEdits and brings the
// list and the boxes up to date through the window's port; a refusal is shown as a warning.
#include <QObject>
#include <array>

class QPushButton;
class QWidget;
class MainWindowPort;

class EditActions : public QObject {
    Q_OBJECT
public:
    enum ButtonIndex { kRemoveProblem, kRemoveApplication, kRenameApplication, kMoveProblem, kButtonCount };

    // Makes the buttons on parent; they start disabled, as the list starts with applications.
    EditActions(MainWindowPort &window, QWidget *parent);

    QPushButton *Button(int index) const { return buttons_.at(index); }
    // Enables what fits the list: the application's buttons while its problems are listed,
    // the problem's buttons while one of them is chosen.
    void UpdateButtons();
    // A knowledge base this role may only read: the buttons stay disabled and say why.
    void SetReadOnly(const QString &why);

    // The chosen problem goes, after a question; nothing when no problem may go now.
    void RemoveProblem();

private:
    void RemoveApplication();
    void RenameApplication();
    void MoveProblem();
    void Refused(const QString &message);

    MainWindowPort &window_;
    std::array<QPushButton *, kButtonCount> buttons_{};
    bool readOnly_ = false;
};
