/*
 * Places an owned window to the right of its owner, or slightly over it when the room there is too
 * narrow. BesideOwner works purely on frame rectangles; Place adds the decoration before the call
 * and takes it off afterwards, since resize() expects the size without a frame.
 */
#include "util/OwnedPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace OwnedPlacement {

QRect BesideOwner(const QRect &ownerFrame, const QSize &wanted, const QSize &minimum, const QRect &available)
{
    QSize size = wanted.boundedTo(available.size());
    QPoint at;
    // right() is the last column inside a rectangle, so the difference counts the free columns:
    // 1919 - 799 leaves 1120.
    const int roomRight = available.right() - ownerFrame.right();
    if (roomRight >= minimum.width() && roomRight > 0) {
        size.setWidth(std::min(size.width(), roomRight));
        at = QPoint(ownerFrame.right() + 1, ownerFrame.top());
    } else {
        at = ownerFrame.topLeft() + QPoint(kOverOffset, kOverOffset);
    }
    // Kept inside the room: clamped from the far edge first, so the near edge wins.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
    return QRect(at, size);
}

void Place(QWidget *window, const QSize &wanted, const QSize &minimum)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen *screen = owner ? owner->screen() : window->screen();
    if (!owner || !screen) {
        window->resize(wanted);
        return;
    }
    const QRect ownerFrame = owner->frameGeometry();
    // The owner's frame margins stand in for those of the window being placed.
    const QSize decoration = ownerFrame.size() - owner->size();
    const QRect frame = BesideOwner(ownerFrame, wanted + decoration, minimum + decoration, screen->availableGeometry());
    window->resize(frame.size() - decoration);
    // Before the first show a window's position is that of its frame.
    window->move(frame.topLeft());
}

}  // namespace OwnedPlacement
