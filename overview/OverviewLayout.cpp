#include "overview/OverviewLayout.h"

#include <algorithm>

namespace OverviewLayout {

TwipsRect ListRect(int outerWidth, int outerHeight)
{
    return {0, 0, std::max(0, outerWidth - kWidthMargin), std::max(0, outerHeight - kHeightMargin)};
}

}  // namespace OverviewLayout
