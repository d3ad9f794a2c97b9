#pragma once
// What a window draws on itself and keeps: a backing image of its client area that the
// window repaints from (under its controls), and the drawing settings that stay on the
// window once set. Attached to a window on first use and owned by it.
#include <QObject>
#include <QPixmap>

class QWidget;

class FormCanvas : public QObject {
    Q_OBJECT
public:
    // The settings of the drawing state, with the values a window starts with.
    struct DrawSettings {
        bool autoRedraw = false;   // drawings persist in the backing image
        int drawStyle = 0;         // 0 solid ... 6 inside solid
        int drawMode = 13;         // 13 copy pen
        int drawWidth = 1;         // pen width in pixels
        int scaleMode = 1;         // 1 twips, 3 pixels, 0 user-defined
        double scaleHeight = 0.0;  // client height in vertical units; 0: as the scale mode gives
    };

    // The canvas of the window, attached now when it has none yet.
    static FormCanvas *Of(QWidget *window);
    // The canvas of the window, or nullptr when nothing was ever drawn or set on it.
    static FormCanvas *Find(const QWidget *window);

    DrawSettings &Settings() { return settings_; }
    const DrawSettings &Settings() const { return settings_; }

    // Fills a box given in the window's current scale (x in pixels, y in scale units)
    // with a colour, into the backing image, and schedules a repaint.
    void FillBox(double x1, double y1, double x2, double y2, const QColor &colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FormCanvas(QWidget *window);
    void EnsureImageCoversWindow();
    double PixelsPerVerticalUnit() const;

    QWidget *window_;
    QPixmap image_;
    DrawSettings settings_;
};
