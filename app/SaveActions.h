#pragma once
// "&Bewaar" and what leads to it: the question before unsaved texts are replaced, the
// question when someone else changed the shown problem meanwhile, and the question when
// the title of a shown problem was edited (rename it, or keep it and store a new one).
// It remembers the shown problem as it was stored when shown; the window tells it.
#include "kb/ProblemStore.h"

#include <optional>

class MainWindowPort;

class SaveActions {
public:
    explicit SaveActions(MainWindowPort &window) : window_(window) {}

    // The boxes now show the stored problem id (problem), or no stored problem.
    void Shown(int id, const std::optional<kb::ShownProblem> &problem);
    // The boxes were emptied: no problem is shown.
    void Forget();

    // Stores what the boxes show; true when it was stored.
    bool SaveProblem();
    // Before anything that replaces or empties the texts of the boxes. When they hold
    // changes the user typed and did not save, asks "Wijzigingen bewaren?": Ja saves as
    // "&Bewaar" does. True when the caller may go on (no changes, Nee, or Ja and the save
    // succeeded); false leaves everything as it was.
    bool ConfirmLeavingProblem();
    // The images waiting for a save (kb/PendingImages.h): each save stores those its texts show.
    void UseImages(kb::PendingImages *images) { images_ = images; }
    // True while "Wijzigingen bewaren?" is open.
    bool Asking() const { return asking_; }

    // The title a save stores from the title box: without the list's " [id]" of the problem
    // that was shown (shownId), which is the list's and never part of a title.
    static QString StoredTitle(const QString &titleBox, int shownId);

private:
    bool Store(const kb::ProblemTexts &texts, const QString &label2, bool rename);
    bool SaveConflict(const kb::ProblemTexts &texts, const QString &label2, kb::SaveConflict conflict, bool rename);
    bool ShowOutcome(const kb::SaveOutcome &outcome);

    MainWindowPort &window_;
    // The shown problem as it was stored when shown; a save compares it with the row.
    std::optional<kb::LoadedProblem> loaded_;
    int shownId_ = 0;  // the problem last shown, even when it is gone since
    bool asking_ = false;
    kb::PendingImages *images_ = nullptr;
};
