#pragma once
// The preview: the chosen problem's page as readers will see it, in a window beside the
// main window that owns it. It follows the texts as they are typed, once the typing pauses
// for kPauseMs, and scrolls to the part being edited.
#include "app/preview/PreviewPage.h"
#include "kb/PendingImages.h"
#include "platform/dao/Database.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class PreviewBrowser;

class frmVoorbeeld : public QWidget {
    Q_OBJECT
public:
    struct Source {
        std::function<PreviewTexts()> texts;  // as the main window's boxes hold them
        std::function<dao::Database &()> database;
        const kb::PendingImages *pending = nullptr;
    };
    // The pause after a keystroke before the page is shown again: short enough to seem
    // immediate, long enough that a quick typist does not lay the page out per letter.
    static constexpr int kPauseMs = 30;

    frmVoorbeeld(QWidget &owner, Source source);

    // The texts changed: the page follows after the pause.
    void TextsChanged();
    // The cursor stands at position of length characters in the elaboration (solution
    // false) or the solution: the same place of the page is brought into view.
    void FollowCursor(bool solution, int position, int length);
    // Shows the page at once.
    void Render();
    PreviewBrowser *Browser() const { return browser_; }

signals:
    // The page was shown anew.
    void Rendered();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceBesideOwner();
    void ScrollToCursor();

    QWidget &owner_;
    Source source_;
    PreviewBrowser *browser_;
    QTimer pause_;
    bool placed_ = false;
    bool solution_ = false;
    double fraction_ = 0;  // of the part being edited, before the cursor
};
