/*
 * Converts lengths between twips and pixels, rounding to the nearest whole number, with a factor
 * that TwipsPerPixel derives from a widget's vertical DPI.
 */
#include "util/Twips.h"

#include <QFontMetrics>
#include <QWidget>
#include <cmath>

namespace Twips {

double TwipsPerPixel(const QWidget *widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

int ToPixels(int twips, double twipsPerPixel)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

int FromPixels(int pixels, double twipsPerPixel)
{
    return static_cast<int>(std::lround(pixels * twipsPerPixel));
}

QRect ToPixels(const TwipsRect &rect, double twipsPerPixel)
{
    // Place and size are rounded separately: at 15 twips a pixel, left 7 and width 7 both give 0,
    // though 14 twips round to 1.
    return QRect(ToPixels(rect.left, twipsPerPixel), ToPixels(rect.top, twipsPerPixel),
                 ToPixels(rect.width, twipsPerPixel), ToPixels(rect.height, twipsPerPixel));
}

int TextHeight(const QWidget *widget)
{
    const QFontMetrics metrics(widget->font());
    return static_cast<int>(std::lround(metrics.height() * TwipsPerPixel(widget)));
}

}  // namespace Twips
