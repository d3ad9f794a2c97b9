#pragma once
// The search box of the main window. While it holds a word, the list shows the problems of
// every application that match, best first, one entry each: "title — application [id]".
// The search runs on a short pause in typing, or at once on Enter or Down, so that a key
// typed never waits for the search of the text before it. Emptying the box, or Escape,
// gives the list back as it was before the search began.
#include "kb/SearchIndex.h"

#include <QLineEdit>
#include <QStringList>
#include <QVector>
#include <functional>

class QListWidget;
class QShortcut;
class QTimer;

class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    // What the box runs for a text typed: the hits, best first, at most limit of them.
    using SearchFunction = std::function<QVector<kb::SearchHit>(const QString &typed, int limit)>;
    using StatusFunction = std::function<void(const QString &text)>;

    // The most hits listed: more than anyone reads, few enough to list at once.
    static constexpr int kListedHits = 500;
    // The pause in typing after which the text typed is searched: longer than the time between
    // two keys of anyone typing 40 words a minute or more, so that a search runs when the
    // typing stops, not between the letters of a word.
    static constexpr int kPauseMs = 300;

    // window: where Escape returns from the search; list: where the hits are shown;
    // showStatus: where the box says that more was found than is listed.
    SearchBox(QWidget *window, QListWidget *list, SearchFunction search, StatusFunction showStatus);

    // True while the list shows hits.
    bool Showing() const { return showing_; }
    // True while text typed waits for its pause to be searched.
    bool Pending() const;
    // Searches what was typed now, when it still waits.
    void SearchNow();
    // The hit of a list row while Showing(); nullptr for any other row.
    const kb::SearchHit *HitAt(int row) const;
    // Empties the box and gives the list back as it was.
    void Leave();
    // Empties the box and forgets the list it would give back: the list is filled anew.
    void Forget();
    // A hit was opened: the list is given back with nothing chosen, since what it had
    // chosen is no longer what is shown.
    void HitOpened() { savedRow_ = -1; }

    // The list entry of a hit.
    static QString EntryText(const kb::SearchHit &hit);

protected:
    // Down or Enter goes to the hits, choosing the first when none is chosen yet.
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // The list is about to show hits in place of what it showed.
    void Began();
    // The list shows the hits of the text typed now.
    void Listed();
    // The list shows again what it showed before Began.
    void GaveBack();

private:
    void Typed(const QString &text);
    void ShowHits(const QString &text);

    QListWidget *list_;
    SearchFunction search_;
    StatusFunction showStatus_;
    bool statusShown_ = false;
    QShortcut *escape_;
    QTimer *pause_;
    QVector<kb::SearchHit> hits_;
    bool showing_ = false;
    // The list before the search began.
    QStringList savedEntries_;
    int savedRow_ = -1;
};
