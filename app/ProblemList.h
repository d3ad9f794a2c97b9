#pragma once
// The list List1 with its search box: what it shows (the applications, one application's
// problems, or search hits), what is chosen in it, and listing again. A choice that
// replaces what the boxes show goes to the window through Hooks.
#include "app/MainWindowPort.h"

#include <QObject>
#include <functional>
#include <optional>

class QListWidget;
class QWidget;
class SearchBox;

class ProblemList : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<dao::Database &()> db;
        // Before the boxes are replaced (the question about unsaved texts); false: the choice
        // is put back.
        std::function<bool()> mayLeave;
        // True while that question is open: choices queued meanwhile wait for its answer.
        std::function<bool()> asking;
        // An application was chosen: its name goes into the application box.
        std::function<void(const QString &name)> applicationChosen;
        // A problem entry ("title [id]") was chosen, with the application it is listed under
        // when that is not the listed one.
        std::function<void(const QString &entry, const std::optional<QString> &application)> problemChosen;
        // Label2, to choose the shown problem again after listing.
        std::function<QString()> shownProblem;
        std::function<void(const QString &text)> status;
    };

    ProblemList(QListWidget *list, QWidget *window, Hooks hooks);

    SearchBox *Search() const { return search_; }
    ListMode Mode() const { return mode_; }
    QString ListedApplication() const { return listedApplication_; }
    std::optional<ChosenProblem> Chosen() const;
    void ApplicationRenamed(const QString &from, const QString &to);

    // ListApplications: every application, nothing chosen.
    void ListApplications();
    // The problems of the application, nothing chosen.
    void ListProblemsOf(const QString &applicationName);
    // Leaves a search and lists again what the list showed, the shown problem chosen.
    void Relist();
    // Lists the listed application's problems again, the shown one chosen.
    void RelistProblems();
    void LeaveSearch();

signals:
    // What the list shows or has chosen changed.
    void Changed();

private:
    void List1_Click();
    void ShowSearchHit(int row);
    // Chooses a row (-1: none) without it counting as the user's choice.
    void ChooseListRowQuietly(int row);

    QListWidget *List1;
    QWidget *window_;
    Hooks hooks_;
    SearchBox *search_;
    ListMode mode_ = ListMode::Applications;
    ListMode modeBeforeSearch_ = ListMode::Applications;  // given back when the search ends
    QString listedApplication_;  // whose problems the list shows; empty in the application list
    int rowBeforeChoice_ = -1;   // the chosen row before the user's last choice
};
