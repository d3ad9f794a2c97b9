#pragma once
// "Geschiedenis": the versions of one problem, newest first (time, who, what was done);
// for the chosen one its texts beside the current ones, the words that differ marked; and
// "Terugzetten", after a question, to make that version's texts the current ones.
#include <QWidget>
#include <QVector>

#include "kb/History.h"

class QListWidget;
class QPushButton;
class QTextBrowser;
class MainWindowPort;

class frmGeschiedenis : public QWidget {
    Q_OBJECT
public:
    // Opens the history of problemId, owned by the main window.
    static frmGeschiedenis *ShowFor(MainWindowPort &window, int problemId);

private:
    frmGeschiedenis(MainWindowPort &window, int problemId);
    void Fill();
    void ShowVersion(int row);
    void Restore();

    MainWindowPort &window_;
    int problemId_;
    QVector<kb::Version> versions_;
    QListWidget *lstVersies_;
    QTextBrowser *txtVersie_;
    QTextBrowser *txtHuidig_;
    QPushButton *cmdTerugzetten_;
};
