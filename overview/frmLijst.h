#pragma once
// The overview window: every problem with its id and application, for reading only. It is
// owned by the main window, so it stays above it and is minimised with it.
#include <QListView>
#include <QPointer>
#include <QWidget>

class OverviewModel;

namespace dao {
class Database;
}

// The overview's list: a view over the entries that can say how big an entry is drawn.
class OverviewList : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;
    // The size the view's delegate gives the entry at row, as it would measure it.
    QSize MeasuredEntrySize(int row) const;
};

class frmLijst : public QWidget {
    Q_OBJECT
public:
    explicit frmLijst(QWidget *parent = nullptr);

    // Shows the overview of mainWindow without blocking it. The first show loads the list
    // from dbHelp; a show while the window is open only brings it forward, the list
    // unchanged. Returns the window, or nullptr when the list cannot be read (a warning box
    // then says why).
    static frmLijst *ShowFor(dao::Database &dbHelp, QWidget *mainWindow);

    // Makes mainWindow the owner (keeping the previous one) and fills the list. Throws
    // dao::DaoError when the statement fails.
    void Form_Load(dao::Database &dbHelp, QWidget *mainWindow);

    // The list's entries, in the order shown.
    QStringList Entries() const;

    OverviewList *List1;
    // The owner this window had before Form_Load; Form_Unload gives it back.
    QPointer<QWidget> lngOldParent;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Resize();
    void Form_Unload();
    void MakeOwned(QWidget *owner);
    QSize OuterSize() const;

    OverviewModel *model_;
    bool unloading_ = false;
};
