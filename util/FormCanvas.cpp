/*
 * Keeps a window's drawings in a pixmap and puts them back at each paint event. FillBox enlarges
 * the pixmap when needed, draws into it and asks for a repaint; the event filter then copies it to
 * the window. FillBox draws whatever autoRedraw says, but the image is shown only while that
 * setting is on.
 */
#include "util/FormCanvas.h"

#include "util/Twips.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace {
const char *const kCanvasName = "helpqen_FormCanvas";
}

FormCanvas::FormCanvas(QWidget *window) : QObject(window), window_(window)
{
    setObjectName(QLatin1String(kCanvasName));
    window->installEventFilter(this);
}

FormCanvas *FormCanvas::Of(QWidget *window)
{
    if (FormCanvas *canvas = Find(window))
        return canvas;
    return new FormCanvas(window);
}

FormCanvas *FormCanvas::Find(const QWidget *window)
{
    // Only direct children count, so the canvas of a nested widget is not taken for this window's.
    return window ? window->findChild<FormCanvas *>(QLatin1String(kCanvasName), Qt::FindDirectChildrenOnly) : nullptr;
}

void FormCanvas::EnsureImageCoversWindow()
{
    // The image never shrinks, so drawings outside a reduced window come back when it grows again.
    // A 300x200 window with a 200x400 image needs 300x400.
    const QSize need = window_->size().expandedTo(image_.size());
    if (!image_.isNull() && image_.size() == need)
        return;
    // Growing keeps what was drawn; the new part is transparent, so the window's own
    // background shows there.
    QPixmap grown(need.expandedTo(QSize(1, 1)));
    grown.fill(Qt::transparent);
    if (!image_.isNull()) {
        QPainter painter(&grown);
        painter.drawPixmap(0, 0, image_);
    }
    image_ = grown;
}

double FormCanvas::PixelsPerVerticalUnit() const
{
    // A set scaleHeight goes before the scale mode: 400 pixels of height over 200 units makes 2
    // pixels per unit, and the factor follows a resize.
    if (settings_.scaleHeight != 0.0)
        return window_->height() / settings_.scaleHeight;
    if (settings_.scaleMode == 3)
        return 1.0;
    return 1.0 / Twips::TwipsPerPixel(window_);
}

void FormCanvas::FillBox(double x1, double y1, double x2, double y2, const QColor &colour)
{
    EnsureImageCoversWindow();
    const double unit = PixelsPerVerticalUnit();
    const int left = static_cast<int>(std::lround(std::min(x1, x2)));
    const int right = static_cast<int>(std::lround(std::max(x1, x2)));
    const int top = static_cast<int>(std::lround(std::min(y1, y2) * unit));
    const int bottom = static_cast<int>(std::lround(std::max(y1, y2) * unit));
    // QRect includes both corner points, hence the -1: x from 10 to 20 fills columns 10 to 19, so
    // adjoining boxes do not overlap. Equal edges give an empty box.
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(image_.rect());
    if (box.isEmpty())
        return;
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);  // copy pen: the colour replaces what is below
    painter.fillRect(box, colour);
    painter.end();
    window_->update(box);
}

bool FormCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Paint && settings_.autoRedraw && !image_.isNull()) {
        // Drawn over the erased background; the window's own painting and its controls follow.
        QPainter painter(window_);
        painter.drawPixmap(0, 0, image_);
    }
    // The base filter returns false, so the window still receives the paint event.
    return QObject::eventFilter(watched, event);
}
