/*
 * Carries a search from typing to the list and back. Typed starts the pause timer; its timeout, or
 * SearchNow, calls ShowHits, which saves the list's entries and row on the first search and
 * replaces only the hits on later ones. Leave resets the box through Forget and then refills the
 * list from what was saved. The list is refilled with its signals blocked, so other code follows
 * the search through Began, Listed and GaveBack.
 */
#include "app/SearchBox.h"

#include "app/ListEntries.h"
#include "kb/ProblemStore.h"
#include "kb/SearchText.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

SearchBox::SearchBox(QWidget *window, QListWidget *list, SearchFunction search, StatusFunction showStatus)
    : QLineEdit(window), list_(list), search_(std::move(search)), showStatus_(std::move(showStatus))
{
    setObjectName(QStringLiteral("txtZoeken"));
    setClearButtonEnabled(true);
    // Only what the user types searches; the program never sets the text but to empty it.
    connect(this, &QLineEdit::textEdited, this, &SearchBox::Typed);
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window, this, &SearchBox::Leave, Qt::WidgetWithChildrenShortcut);
    // Enabled only while hits are listed, so that at other times Escape is left to the rest of the
    // window.
    escape_->setEnabled(false);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    connect(pause_, &QTimer::timeout, this, [this] { ShowHits(text()); });
    // The clear button empties the box without an edit signal.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && showing_)
            Leave();
    });
}

QString SearchBox::EntryText(const kb::SearchHit &hit)
{
    // Title "Printer jams" in application "Editor" with id 12 gives "Printer jams — Editor [12]".
    return kb::ProblemEntryText(hit.title + QStringLiteral(" \u2014 ") + hit.applicationName, hit.id);
}

bool SearchBox::Pending() const
{
    return pause_->isActive();
}

void SearchBox::SearchNow()
{
    if (!pause_->isActive())
        return;
    pause_->stop();
    ShowHits(text());
}

void SearchBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter)
        SearchNow();
    // Tested after SearchNow, which may just have filled hits_. Without hits the key goes on to
    // the line edit.
    if (showing_ && !hits_.isEmpty()
        && (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        list_->setFocus(Qt::OtherFocusReason);
        // Not blocked, unlike the refills: the row change reaches ProblemList as a choice and
        // opens the first hit.
        if (list_->currentRow() < 0)
            list_->setCurrentRow(0);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

const kb::SearchHit *SearchBox::HitAt(int row) const
{
    // The pointer leads into hits_ and holds only until the next search or Forget.
    return showing_ && row >= 0 && row < hits_.size() ? &hits_.at(row) : nullptr;
}

void SearchBox::Typed(const QString &text)
{
    // Each edit begins the pause again: keys at 0, 200 and 400 ms give one search, at 700 ms.
    pause_->stop();
    if (kb::SearchText::QueryWords(text).isEmpty()) {
        // Nothing to look for: the lists as they were.
        if (showing_) {
            Leave();
            // Leave emptied the box. showing_ is false by now, so this change does not call Leave
            // again.
            setText(text);  // what was typed stays, punctuation and all
        }
        return;
    }
    pause_->start();
}

void SearchBox::ShowHits(const QString &text)
{
    // Only the first search saves the list; a later one would save hits as the list to give back.
    if (!showing_) {
        savedEntries_.clear();
        savedEntries_.reserve(list_->count());
        for (int row = 0; row < list_->count(); ++row)
            savedEntries_ << list_->item(row)->text();
        savedRow_ = list_->currentRow();
        emit Began();
        showing_ = true;
        escape_->setEnabled(true);
    }
    hits_ = search_(text, kListedHits);
    const bool capped = hits_.size() >= kListedHits;
    // The status line is touched only to show this message or to remove it, so that texts from
    // elsewhere stay.
    if (capped || statusShown_)
        showStatus_(capped ? QStringLiteral("Alleen de beste %1 gevonden problemen staan in de lijst.").arg(kListedHits)
                           : QString());
    statusShown_ = capped;
    QStringList entries;
    entries.reserve(hits_.size());
    for (const kb::SearchHit &hit : hits_)
        entries << EntryText(hit);
    // Filling the list chooses nothing.
    {
        const QSignalBlocker blocker(list_);
        FillList(list_, entries);
        list_->setCurrentIndex(QModelIndex());
    }
    emit Listed();
}

void SearchBox::Leave()
{
    // Read first, because Forget resets showing_.
    const bool wasShowing = showing_;
    Forget();
    if (!wasShowing)
        return;
    // Given back without choosing: nothing is shown anew.
    {
        const QSignalBlocker blocker(list_);
        FillList(list_, savedEntries_);
        // savedRow_ is -1 when nothing was chosen or a hit was opened.
        if (savedRow_ >= 0 && savedRow_ < list_->count())
            list_->setCurrentRow(savedRow_);
        else
            list_->setCurrentIndex(QModelIndex());
    }
    savedEntries_.clear();
    emit GaveBack();
}

// Leaves savedEntries_ and savedRow_ alone, since Leave still needs them after this call.
void SearchBox::Forget()
{
    if (statusShown_)
        showStatus_(QString());
    statusShown_ = false;
    showing_ = false;
    escape_->setEnabled(false);
    pause_->stop();
    hits_.clear();
    if (!text().isEmpty()) {
        const QSignalBlocker blocker(this);
        clear();
    }
}
