#pragma once
// What the parts of the main window (its groups of actions and the windows it owns) may ask
// of it: the chosen application and problem, the texts of the boxes, listing again and
// showing a problem, the status line. They hold this, never the window's controls.
#include "app/UnsavedChanges.h"

#include <QString>
#include <optional>

class QWidget;
namespace dao {
class Database;
}

// What the list shows. A click shows a problem in Problems and SearchHits, and lists an
// application's problems in Applications.
enum class ListMode { Applications, Problems, SearchHits };

struct ChosenProblem {
    int id = 0;
    QString entry;            // the list entry as shown
    QString title;            // the problem's own title, without what the list adds to it
    QString applicationName;  // the application it is listed under
};

class MainWindowPort {
public:
    // The window that owns the questions and windows of the parts.
    virtual QWidget *Window() = 0;
    virtual dao::Database &Db() = 0;

    virtual ListMode Mode() const = 0;
    // Whose problems the list shows in ListMode::Problems; empty otherwise.
    virtual QString ListedApplication() const = 0;
    // The listed application was renamed: the list and, where the program put it there,
    // the application box follow.
    virtual void ApplicationRenamed(const QString &from, const QString &to) = 0;
    // The problem chosen in the list (a problem entry or a search hit); none otherwise.
    virtual std::optional<ChosenProblem> Chosen() const = 0;

    // Label2: the id of the problem the boxes show, as text; empty when none.
    virtual QString CurrentProblem() const = 0;
    virtual void SetCurrentProblem(const QString &text) = 0;
    virtual UnsavedChanges::Texts BoxTexts() const = 0;
    // Puts a text in box index (0 to 3) as the program does: it does not count as typed.
    virtual void FillBox(int index, const QString &text) = 0;
    // True when box index holds text as the program put it or last stored it.
    virtual bool BoxAsFilled(int index, const QString &text) const = 0;
    // The boxes now hold what is stored: nothing in them is left to save.
    virtual void BoxesStored() = 0;
    // "&Lijst" without its question: empties the boxes and lists the applications.
    virtual void StartOver() = 0;

    // Leaves a search and lists again what the list showed, the shown problem chosen.
    virtual void Relist() = 0;
    virtual void ListApplications() = 0;
    // Shows a stored problem as choosing it does, under its application.
    virtual void ShowStoredProblem(int id) = 0;
    // Empties the title, elaboration and solution when the shown problem is no longer stored.
    virtual void ForgetShownProblemIfGone() = 0;

    virtual void ShowStatus(const QString &text) = 0;

protected:
    ~MainWindowPort() = default;
};
