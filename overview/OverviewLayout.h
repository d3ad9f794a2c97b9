#pragma once
// The overview window's layout, in twips: the list fills the client area from its top
// left corner up to a small margin of the window's outer size.
#include "util/TwipsRect.h"

namespace OverviewLayout {

constexpr int kWidthMargin = 100;
constexpr int kHeightMargin = 250;

// The list's place for a window of this outer size; never a negative size, and never
// beyond the client area, which a tall title bar can make smaller than the margins allow.
TwipsRect ListRect(int outerWidth, int outerHeight, int clientWidth, int clientHeight);

}  // namespace OverviewLayout
