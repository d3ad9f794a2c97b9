#pragma once
// The main window's way to the preview: the button "V&oorbeeld" and F3 open it (one
// window, brought forward when open), and the boxes' changes and cursor moves reach it.
#include "app/preview/frmVoorbeeld.h"

#include <QObject>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class PreviewActions : public QObject {
    Q_OBJECT
public:
    // The button stands left of beside, as tall and as wide, wherever the layout puts that.
    // lines: the application and title boxes; boxes: the elaboration and solution boxes.
    PreviewActions(QWidget &window, QWidget *beside, std::array<QLineEdit *, 2> lines,
                   std::array<QPlainTextEdit *, 2> boxes, frmVoorbeeld::Source source);

    QPushButton *Button() const { return button_; }
    // Opens the preview, or brings it forward.
    void ShowPreview();
    // The open preview, or nullptr.
    frmVoorbeeld *Preview() const { return preview_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Changed();
    void CursorMoved(bool solution);

    QWidget &window_;
    QWidget *beside_;
    std::array<QPlainTextEdit *, 2> boxes_;
    frmVoorbeeld::Source source_;
    QPushButton *button_;
    frmVoorbeeld *preview_ = nullptr;
};
