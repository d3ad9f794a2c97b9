#pragma once
// Where a window that the main window owns opens: beside its owner, never larger than the
// screen. Window managers (openbox) put a window that names no place at the screen's corner,
// over the owner; the program names the place itself.
#include <QRect>
#include <QSize>

class QWidget;

namespace OwnedPlacement {

// How far a window opened over its owner is moved down and right, so the owner's title
// bar and edge stay in sight.
constexpr int kOverOffset = 32;

// The frame of the owned window, from the owner's frame and the screen's available room:
// to the owner's right, top edges level, when the room there takes at least minimum (the
// width cut to that room); else over the owner, offset by kOverOffset. Either way it is no
// larger than the room and lies wholly inside it.
QRect BesideOwner(const QRect &ownerFrame, const QSize &wanted, const QSize &minimum, const QRect &available);

// Places window (not shown yet, owned by a widget) by BesideOwner, on its owner's screen.
// wanted and minimum are client sizes; the owner's frame stands in for the window's own,
// which the window manager draws only once it is shown.
void Place(QWidget *window, const QSize &wanted, const QSize &minimum);

}  // namespace OwnedPlacement
