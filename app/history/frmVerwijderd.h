#pragma once
// "Verwijderde problemen": the problems and applications removed, newest first, with who
// and when. "Terugzetten" brings one back under its old id, an application with every
// removed problem it had.
#include "kb/History.h"

#include <QVector>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class MainWindowPort;

class frmVerwijderd : public QWidget {
    Q_OBJECT
public:
    static frmVerwijderd *ShowFor(MainWindowPort &window);

private:
    explicit frmVerwijderd(MainWindowPort &window);
    void Fill();
    void Restore();

    MainWindowPort &window_;
    QVector<kb::RemovedItem> items_;
    QListWidget *lstVerwijderd_;
    QPushButton *cmdTerugzetten_;
    QLabel *lblLeeg_;
};
