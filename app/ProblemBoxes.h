#pragma once
// The four text boxes of the main window and the hidden Label2: which stored problem they
// show, and what in them the user typed since the program filled or stored them. Editing
// the title, or replacing it, forgets the problem shown.
#include "app/MainControls.h"
#include "app/UnsavedChanges.h"
#include "kb/ProblemStore.h"

#include <QObject>
#include <optional>

class ProblemBoxes : public QObject {
    Q_OBJECT
public:
    ProblemBoxes(const MainControls &controls, QObject *parent);

    // Shows the problem of a list entry ("title [id]"): the entry in the title box, the
    // problem's texts below it, its id in Label2; the application box holds applicationName
    // when one is given. A problem no longer stored shows empty texts and no id.
    std::optional<kb::ShownProblem> ShowEntry(dao::Database &db, const QString &entry,
                                              const std::optional<QString> &applicationName);
    // ClearTextBoxes: every box empty, no problem shown.
    void Clear();
    // Empties title, elaboration and solution, as the program does, and forgets the problem.
    void ForgetProblem();

    UnsavedChanges::Texts Texts() const;
    // Puts a text in box index (0 to 3) as the program does: it does not count as typed.
    void Fill(int index, const QString &text);
    bool AsFilled(int index, const QString &text) const { return unsaved_.Remembered(index, text); }
    // Nothing typed is left: the boxes hold what is stored.
    void Stored() { unsaved_.Remember(Texts()); }

    // Label2.
    QString CurrentProblem() const;
    void SetCurrentProblem(const QString &text);

signals:
    // Label2 changed.
    void CurrentChanged();

private:
    void SetText1(int index, const QString &text);
    void Text1_Change(int Index);

    MainControls c_;
    UnsavedChanges unsaved_;
};
