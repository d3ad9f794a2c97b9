#pragma once
// Twips on screen: 1/1440 inch of the window's logical DPI (15 twips a pixel at 96 DPI).
#include "util/TwipsRect.h"

#include <QRect>

class QWidget;

namespace Twips {

double TwipsPerPixel(const QWidget *widget);
int ToPixels(int twips, double twipsPerPixel);
int FromPixels(int pixels, double twipsPerPixel);
QRect ToPixels(const TwipsRect &rect, double twipsPerPixel);
// Height of the text "A" in the widget's font, in twips, to the nearest whole number.
int TextHeight(const QWidget *widget);

}  // namespace Twips
