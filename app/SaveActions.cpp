/*
 * Settles under which id the texts of the boxes are stored and deals with what stands in the way.
 * SaveProblem chooses between the shown problem, a rename and a new one; Store sends the request
 * and passes the result to ShowOutcome, or to SaveConflict, which may save a second time.
 * ConfirmLeavingProblem enters the same path when the answer is Ja. Shown and Forget keep loaded_
 * and shownId_ in step with the boxes between these calls.
 */
#include "app/SaveActions.h"

#include "app/ConflictDialog.h"
#include "app/Guarded.h"
#include "app/MainWindowPort.h"
#include "util/LineEnds.h"
#include "util/MsgBox.h"

#include <QWidget>

namespace {

// In the order of the buttons in AskTitleChanged, whose answer is cast to this type.
enum TitleChoice { kRename, kNewProblem, kCancel };

TitleChoice AskTitleChanged(QWidget *parent)
{
    const int answer = MsgBox::AskChoice(
        QStringLiteral("De titel is gewijzigd: dit probleem hernoemen, of als nieuw probleem bewaren?"),
        {QStringLiteral("&Hernoemen"), QStringLiteral("&Nieuw probleem"), QStringLiteral("Annuleren")}, kCancel,
        kCancel, parent);
    return answer < 0 ? kCancel : TitleChoice(answer);
}

}  // namespace

void SaveActions::Shown(int id, const std::optional<kb::ShownProblem> &problem)
{
    // Kept even when problem is empty, so that StoredTitle can still cut the list's id from the
    // title box.
    shownId_ = id;
    loaded_ = problem ? std::optional(kb::LoadedFrom(id, *problem)) : std::nullopt;
}

void SaveActions::Forget()
{
    loaded_.reset();
    shownId_ = 0;
}

QString SaveActions::StoredTitle(const QString &titleBox, int shownId)
{
    if (shownId <= 0)
        return titleBox;
    // With shownId 12, "Printer jams [12]" becomes "Printer jams", while "Printer jams [13]" stays
    // whole, since only the shown problem's own id is cut.
    const QString listed = QStringLiteral("[%1]").arg(shownId);
    if (!titleBox.endsWith(listed))
        return titleBox;
    QString title = titleBox.left(titleBox.size() - listed.size());
    if (title.endsWith(QLatin1Char(' ')))
        title.chop(1);
    return title;
}

bool SaveActions::SaveProblem()
{
    const UnsavedChanges::Texts boxes = window_.BoxTexts();
    kb::ProblemTexts texts{boxes[0], StoredTitle(boxes[1], shownId_), ToStoredLineEnds(boxes[2]),
                           ToStoredLineEnds(boxes[3])};
    QString label2 = window_.CurrentProblem();
    bool rename = false;
    // Editing the title forgot the shown problem; storing a copy of it is rarely meant.
    if (label2.isEmpty() && loaded_) {
        // The title was edited and then put back: no question is needed, and the save goes to the
        // problem that was shown.
        if (texts.title == loaded_->title) {
            label2 = QString::number(loaded_->id);
        } else {
            switch (AskTitleChanged(window_.Window())) {
            case kRename:
                label2 = QString::number(loaded_->id);
                rename = true;
                break;
            case kNewProblem:
                // label2 stays empty, which makes the save store a new problem.
                break;
            case kCancel:
                return false;
            }
        }
    }
    return Store(texts, label2, rename);
}

bool SaveActions::Store(const kb::ProblemTexts &texts, const QString &label2, bool rename)
{
    // Set only at the end of the guarded block, so a save that breaks off halfway counts as not
    // stored.
    bool stored = false;
    Guarded(window_.Window(), [&] {
        // The loaded state goes along only when the save is meant for that same problem; a new one
        // has no earlier state to compare.
        const bool shownProblem = loaded_ && label2 == QString::number(loaded_->id);
        kb::SaveRequest request{texts, label2, shownProblem ? &*loaded_ : nullptr, rename, images_};
        const kb::SaveOutcome outcome = kb::SaveProblem(window_.Db(), request);
        if (outcome.conflict != kb::SaveConflict::None)
            stored = SaveConflict(texts, label2, outcome.conflict, rename);
        else
            stored = ShowOutcome(outcome);
    });
    return stored;
}

bool SaveActions::ConfirmLeavingProblem()
{
    const UnsavedChanges::Texts boxes = window_.BoxTexts();
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same && window_.BoxAsFilled(i, boxes[i]);
    if (same)
        return true;
    // Covers the question alone: it is false again before SaveProblem opens any dialog of its own.
    asking_ = true;
    const MsgBox::Answer answer = UnsavedChanges::Ask(window_.Window());
    asking_ = false;
    switch (answer) {
    case MsgBox::Answer::Ja:
        return SaveProblem();
    case MsgBox::Answer::Nee:
        return true;
    default:
        return false;
    }
}

bool SaveActions::ShowOutcome(const kb::SaveOutcome &outcome)
{
    window_.SetCurrentProblem(outcome.stored && outcome.problemId > 0 ? QString::number(outcome.problemId)
                                                                   : outcome.label2);
    if (outcome.stored) {
        // An image may have been stored under another number than its tag showed.
        for (const int index : {2, 3}) {
            const QString stored = ToBoxLineEnds(index == 2 ? outcome.elaboration : outcome.solution);
            // A box that already matches is left alone, since setting its text anew would lose the
            // cursor position and undo history.
            if (window_.BoxTexts()[index] != stored)
                window_.FillBox(index, stored);
        }
        window_.BoxesStored();
        // The stored problem is the shown one from now on: a second save changes it.
        const int id = outcome.problemId;
        // Read back from the database, so that the next save compares with the row as this save
        // left it, not with the state before it.
        if (id > 0)
            Shown(id, kb::ReadProblem(window_.Db(), id));
    }
    if (!outcome.message.isEmpty())
        MsgBox::Show(outcome.message, QString(), outcome.warning ? MsgBox::Icon::Warning : MsgBox::Icon::None,
                     window_.Window());
    return outcome.stored;
}

bool SaveActions::SaveConflict(const kb::ProblemTexts &texts, const QString &label2, kb::SaveConflict conflict,
                               bool rename)
{
    const bool removed = conflict == kb::SaveConflict::RemovedMeanwhile;
    // loaded_ must be set here, as its id and title are used unchecked. The stored texts are read
    // for the dialog and for Reload.
    const std::optional<kb::ShownProblem> stored = removed ? std::nullopt : kb::ReadProblem(window_.Db(), loaded_->id);
    const ConflictDialog::Choice choice = ConflictDialog::Ask(conflict, window_.Window(), stored, texts);
    if (choice == ConflictDialog::Choice::Overwrite) {
        // Without a loaded problem in the request there is nothing to compare, so the own texts
        // replace the other user's change.
        if (!removed)
            return ShowOutcome(kb::SaveProblem(window_.Db(), kb::SaveRequest{texts, label2, nullptr, rename, images_}));
        // The problem is gone: the own text becomes a new problem under its own title.
        kb::ProblemTexts asNew = texts;
        // A title the user chose by renaming is kept; otherwise the one loaded is used. It has to
        // be read before loaded_ is reset.
        if (!rename)
            asNew.title = loaded_->title;
        loaded_.reset();
        return ShowOutcome(kb::SaveProblem(window_.Db(), kb::SaveRequest{asNew, QString(), nullptr, false, images_}));
    }
    if (choice == ConflictDialog::Choice::Reload) {
        // Also the case when the row disappeared between the failed save and the read above.
        if (!stored) {
            Forget();
            window_.StartOver();
        } else {
            window_.FillBox(2, ToBoxLineEnds(stored->elaboration));
            window_.FillBox(3, ToBoxLineEnds(stored->solution));
            Shown(loaded_->id, stored);
        }
        window_.BoxesStored();
    }
    // Reload ends here too: the own texts were not stored, so ConfirmLeavingProblem must not let
    // its caller go on.
    return false;
}
