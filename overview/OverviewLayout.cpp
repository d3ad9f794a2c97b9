/*
 * Bounds each axis on its own: outer width 4800 with client width 4680 gives min(4700, 4680) =
 * 4680 twips.
 */
#include "overview/OverviewLayout.h"

#include <algorithm>

namespace OverviewLayout {

TwipsRect ListRect(int outerWidth, int outerHeight, int clientWidth, int clientHeight)
{
    const int width = std::min(outerWidth - kWidthMargin, clientWidth);
    const int height = std::min(outerHeight - kHeightMargin, clientHeight);
    return {0, 0, std::max(0, width), std::max(0, height)};
}

}  // namespace OverviewLayout
