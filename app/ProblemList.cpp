#include "app/ProblemList.h"

#include "app/Guarded.h"
#include "app/ListEntries.h"
#include "app/SearchBox.h"
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"

#include <QListWidget>

ProblemList::ProblemList(QListWidget *list, QWidget *window, Hooks hooks)
    : QObject(window), List1(list), window_(window), hooks_(std::move(hooks))
{
    search_ = new SearchBox(
        window, List1,
        [this](const QString &typed, int limit) {
            QVector<kb::SearchHit> hits;
            Guarded(window_, [&] { hits = kb::SearchProblems(hooks_.db(), typed, limit); });
            return hits;
        },
        hooks_.status);
    // While hits are listed the list is neither the applications nor one application's
    // problems: the actions on those wait until the list is given back.
    connect(search_, &SearchBox::Began, this, [this] {
        modeBeforeSearch_ = mode_;
        mode_ = ListMode::SearchHits;
    });
    connect(search_, &SearchBox::Listed, this, &ProblemList::Changed);
    connect(search_, &SearchBox::GaveBack, this, [this] {
        mode_ = modeBeforeSearch_;
        emit Changed();
    });
    // Every change of the chosen entry, by mouse or keys, is a click. It is handled once
    // the list's own event is over, since handling it refills the list.
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); }, Qt::QueuedConnection);
    connect(List1, &QListWidget::currentRowChanged, this, &ProblemList::Changed);
    // Where the choice was before the user moved it, to put it back when the move is called off.
    connect(List1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) { rowBeforeChoice_ = previous.row(); });
}

void ProblemList::ListApplications()
{
    mode_ = ListMode::Applications;
    listedApplication_.clear();
    search_->Forget();
    FillList(List1, kb::ApplicationNames(hooks_.db()));
    // Nothing is chosen until the user chooses; focus alone chooses nothing.
    List1->setCurrentIndex(QModelIndex());
    emit Changed();
}

void ProblemList::ListProblemsOf(const QString &applicationName)
{
    mode_ = ListMode::Problems;
    listedApplication_ = applicationName;
    const QVector<kb::ProblemEntry> problems = kb::ProblemsOfApplication(hooks_.db(), applicationName);
    QStringList entries;
    entries.reserve(problems.size());
    for (const kb::ProblemEntry &entry : problems)
        entries << kb::ProblemEntryText(entry.title, entry.id);
    FillList(List1, entries);
    List1->setCurrentIndex(QModelIndex());
    emit Changed();
}

void ProblemList::List1_Click()
{
    // Choices queued before the question came up wait for its answer; the answer then
    // goes for the last of them.
    if (List1->currentRow() < 0 || hooks_.asking())
        return;
    // Every choice that reaches here is the user's: the program chooses quietly.
    if (mode_ != ListMode::Applications && !hooks_.mayLeave()) {
        ChooseListRowQuietly(rowBeforeChoice_);
        return;
    }
    Guarded(window_, [this] {
        switch (mode_) {
        case ListMode::SearchHits:
            ShowSearchHit(List1->currentRow());
            break;
        case ListMode::Problems:
            hooks_.problemChosen(List1->currentItem()->text(), std::nullopt);
            break;
        case ListMode::Applications:
            hooks_.applicationChosen(List1->currentItem()->text());
            ListProblemsOf(List1->currentItem()->text());
            break;
        }
    });
}

void ProblemList::ShowSearchHit(int row)
{
    // Opened as browsing opens it: the application box names its application, the title
    // box holds its problem entry.
    if (const kb::SearchHit *hit = search_->HitAt(row)) {
        hooks_.problemChosen(kb::ProblemEntryText(hit->title, hit->id), hit->applicationName);
        search_->HitOpened();
    }
}

void ProblemList::ChooseListRowQuietly(int row)
{
    {
        const QSignalBlocker quiet(List1);
        if (row < 0) {
            List1->clearSelection();
            List1->setCurrentIndex(QModelIndex());
        } else {
            List1->setCurrentRow(row);
        }
    }
    emit Changed();
}

void ProblemList::LeaveSearch()
{
    if (mode_ == ListMode::SearchHits)
        search_->Leave();
}

void ProblemList::Relist()
{
    // Hits may list what is gone or has moved: the lists as they were, brought up to date.
    LeaveSearch();
    if (mode_ == ListMode::Problems)
        RelistProblems();
    else
        ListApplications();
}

void ProblemList::RelistProblems()
{
    ListProblemsOf(listedApplication_);
    const QString shown = hooks_.shownProblem();
    if (shown.isEmpty())
        return;
    for (int row = 0; row < List1->count(); ++row) {
        if (QString::number(kb::ParseProblemID(List1->item(row)->text())) == shown) {
            ChooseListRowQuietly(row);
            return;
        }
    }
}

std::optional<ChosenProblem> ProblemList::Chosen() const
{
    const int row = List1->currentRow();
    if (row < 0)
        return std::nullopt;
    if (mode_ == ListMode::SearchHits) {
        const kb::SearchHit *hit = search_->HitAt(row);
        if (!hit)
            return std::nullopt;
        return ChosenProblem{hit->id, List1->item(row)->text(), hit->title, hit->applicationName};
    }
    if (mode_ != ListMode::Problems)
        return std::nullopt;
    const QString entry = List1->item(row)->text();
    const int id = kb::ParseProblemID(entry);
    // The entry is the title with " [id]" after it.
    const QString suffix = kb::ProblemEntryText(QString(), id);
    const QString title = entry.endsWith(suffix) ? entry.chopped(suffix.size()) : entry;
    return ChosenProblem{id, entry, title, listedApplication_};
}

void ProblemList::ApplicationRenamed(const QString &from, const QString &to)
{
    if (listedApplication_ == from)
        listedApplication_ = to;
}
