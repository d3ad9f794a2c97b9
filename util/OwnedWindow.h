#pragma once
// Windows that the main window owns and that open only once: finding the open one and
// bringing it forward.
#include <QApplication>
#include <QList>
#include <QWidget>

// The flags of an owned window with the buttons of a main window. The window system hears
// of its owner only for a window of the dialog kind (on X11: WM_TRANSIENT_FOR); the window
// stays modeless all the same.
inline const Qt::WindowFlags kOwnedWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// The windows of type Window that owner owns; with no owner, the ownerless top-level ones.
template <typename Window>
QList<Window *> OwnedWindows(QWidget *owner)
{
    if (owner)
        return owner->findChildren<Window *>(QString(), Qt::FindDirectChildrenOnly);
    QList<Window *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(w); window && !window->parentWidget())
            windows << window;
    return windows;
}

// Restores the window when minimised, shows it above the others and gives it the focus.
void BringForward(QWidget *window);
