#pragma once
// The main window's buttons "&Geschiedenis" (the history of the chosen or shown problem)
// and "Verwijderde p&roblemen" (what was removed, to bring back).
#include <QObject>

class QPushButton;
class QWidget;
class MainWindowPort;

class HistoryActions : public QObject {
    Q_OBJECT
public:
    HistoryActions(MainWindowPort &window, QWidget *parent);

    QPushButton *HistoryButton() const { return history_; }
    QPushButton *RemovedButton() const { return removed_; }
    // Geschiedenis is there for a problem chosen in the list or shown in the boxes.
    void UpdateButtons();

private:
    int ProblemOfInterest() const;

    MainWindowPort &window_;
    QPushButton *history_;
    QPushButton *removed_;
};
