/*
 * Opens the preview by button or F3 and passes on to it what happens in the main window's text
 * boxes. The preview is made at the first request and used again afterwards; until then changes
 * and cursor moves have no effect. The same event filter serves two ends: it keeps the button
 * level with the widget beside it and it listens for F3 in the whole application.
 */
#include "app/preview/PreviewActions.h"

#include "util/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

PreviewActions::PreviewActions(QWidget &window, QWidget *beside, std::array<QLineEdit *, 2> lines,
                               std::array<QPlainTextEdit *, 2> boxes, frmVoorbeeld::Source source)
    : QObject(&window), window_(window), beside_(beside), boxes_(boxes), source_(std::move(source))
{
    button_ = new QPushButton(QStringLiteral("V&oorbeeld"), &window);
    button_->setObjectName(QStringLiteral("cmdVoorbeeld"));
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, &PreviewActions::ShowPreview);
    beside_->installEventFilter(this);
    for (QLineEdit *line : lines)
        connect(line, &QLineEdit::textChanged, this, &PreviewActions::Changed);
    for (int i = 0; i < 2; ++i) {
        connect(boxes_[i], &QPlainTextEdit::textChanged, this, &PreviewActions::Changed);
        // The index is turned into the flag for the solution: box 1 gives true, box 0 false.
        connect(boxes_[i], &QPlainTextEdit::cursorPositionChanged, this, [this, i] { CursorMoved(i == 1); });
    }
    // F3 wherever the focus is in the main window, as F2 opens the overview.
    qApp->installEventFilter(this);
}

bool PreviewActions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == beside_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QRect row = beside_->geometry();
            // As far left as the markup buttons stand: the main row is centred, the room left of it free.
            const int left = qRound(55 / Twips::TwipsPerPixel(&window_));
            // With 15 twips to a pixel the left edge is 55 / 15 = 3.67, rounded to 4.
            button_->setGeometry(left, row.top(), row.width(), row.height());
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter sits on the application and so sees the keys of other windows too; only those
        // for a widget inside the main window count. The cast gives null for objects that are no
        // widget.
        if (widget && widget->window() == &window_) {
            ShowPreview();
            return true;
        }
    }
    return false;
}

void PreviewActions::ShowPreview()
{
    if (!preview_)
        preview_ = new frmVoorbeeld(window_, source_);
    if (preview_->isVisible()) {
        // An open preview is drawn anew and raised, without taking the focus from the boxes.
        preview_->Render();
        preview_->raise();
        return;
    }
    preview_->show();
    // The typing goes on in the main window.
    window_.activateWindow();
}

void PreviewActions::Changed()
{
    if (preview_)
        preview_->TextsChanged();
}

void PreviewActions::CursorMoved(bool solution)
{
    // Tested first, because toPlainText() below builds the whole text just for its length, and the
    // cursor moves with each key typed.
    if (!preview_ || !preview_->isVisible())
        return;
    const QPlainTextEdit *box = boxes_[solution ? 1 : 0];
    preview_->FollowCursor(solution, box->textCursor().position(), int(box->toPlainText().size()));
}
