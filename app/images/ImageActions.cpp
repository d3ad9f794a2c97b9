/*
 * Takes pictures from the clipboard, from dropped files or from a file dialog and writes a tag for
 * each into a text box. An event filter on both boxes and their viewports catches paste, context
 * menu and drop before the box handles them. All ways meet in Insert, which reports a refusal,
 * hands the image to pending_ for a number and then writes the tag with that number. Events
 * without a picture go on to the box, so its handling of text is unchanged.
 */
#include "app/images/ImageActions.h"

#include "platform/dao/DaoError.h"
#include "util/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <memory>

// PNG data is kept byte for byte, without decoding and encoding it again. Without PNG data the
// picture is taken as a QImage, which is null when the clipboard offers none.
Result<kb::ImageData> ClipboardImage(const QMimeData *mime)
{
    const QByteArray png = mime->data(QStringLiteral("image/png"));
    if (!png.isEmpty())
        return kb::ImageFromBytes(png, QStringLiteral("op het klembord"));
    return kb::ImageFromScreenshot(qvariant_cast<QImage>(mime->imageData()));
}

// Until a box has had the focus, lastBox_ is the second one, so the button has a target from the
// start.
ImageActions::ImageActions(QWidget &window, std::array<QPlainTextEdit *, 2> boxes, QWidget *below,
                           std::function<dao::Database &()> database)
    : QObject(&window), window_(window), boxes_(boxes), below_(below), database_(std::move(database)),
      lastBox_(boxes[1])
{
    button_ = new QPushButton(QStringLiteral("Afbeelding..."), &window);
    button_->setObjectName(QStringLiteral("cmdAfbeelding"));
    button_->setAutoDefault(false);
    button_->setFont(window.font());
    connect(button_, &QPushButton::clicked, this, [this] { ChooseFile(); });
    below_->installEventFilter(this);
    for (QPlainTextEdit *box : boxes_) {
        box->installEventFilter(this);
        // Both are watched because Qt sends keys and focus to the box itself, but drag and drop to
        // its viewport.
        box->viewport()->installEventFilter(this);
        box->setAcceptDrops(true);
    }
    chooseFile_ = [this] {
        return QFileDialog::getOpenFileName(&window_, QStringLiteral("Afbeelding invoegen"), QString(),
                                            QStringLiteral("Afbeeldingen (*.png *.jpg *.jpeg *.gif)"));
    };
}

void ImageActions::StopWatching()
{
    below_->removeEventFilter(this);
    for (QPlainTextEdit *box : boxes_) {
        box->removeEventFilter(this);
        box->viewport()->removeEventFilter(this);
    }
}

// Maps a box or its viewport to the box; nullptr tells eventFilter that the event is not its
// concern.
QPlainTextEdit *ImageActions::BoxOf(QObject *watched) const
{
    for (QPlainTextEdit *box : boxes_)
        if (watched == box || watched == box->viewport())
            return box;
    return nullptr;
}

bool ImageActions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == below_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QRect above = below_->geometry();
            // QRect::bottom() is the last row inside the rectangle, hence the 1: with top 100 and
            // height 25 it is 124, and the button starts at 125.
            button_->setGeometry(above.left(), above.bottom() + 1, above.width(), above.height());
        }
        // The widget must still handle its own move or resize.
        return false;
    }
    QPlainTextEdit *box = BoxOf(watched);
    if (!box)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        lastBox_ = box;
        break;
    case QEvent::KeyPress:
        // True uses up the key press; false lets the box paste text as usual.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return PasteImage(box);
        break;
    case QEvent::ContextMenu:
        return ShowContextMenu(box, static_cast<QContextMenuEvent *>(event)->globalPos());
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events of a drag both derive from QDropEvent, so one cast serves
        // them.
        auto *drag = static_cast<QDropEvent *>(event);
        if (ImageFiles(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = ImageFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        drop->acceptProposedAction();
        // Insert writes at the box's cursor, so that goes to the drop point first. Each tag leaves
        // the cursor behind it, which puts several files in their order. The first one refused
        // ends the loop; tags already written stay.
        box->setTextCursor(box->cursorForPosition(drop->position().toPoint()));
        for (const QString &path : files)
            if (!Insert(box, kb::ImageFromFile(path), QFileInfo(path).fileName()))
                break;
        return true;
    }
    default:
        break;
    }
    return false;
}

QStringList ImageActions::ImageFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    // Every file, whatever its name: one that is no picture is refused with the reason.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

bool ImageActions::PasteImage(QPlainTextEdit *box)
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Text wins: what was copied from a document often carries a picture of itself too.
    if (!mime || !mime->hasImage() || mime->hasText())
        return false;
    // The answer of Insert is not passed on: a refused picture has had its warning, and the paste
    // counts as handled.
    Insert(box, ClipboardImage(mime), kb::kScreenshotAlt);
    return true;
}

bool ImageActions::ShowContextMenu(QPlainTextEdit *box, const QPoint &at)
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage() || mime->hasText())
        return false;
    // The box's own menu, whose "Plakken" knows only text: here it pastes the picture.
    std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    for (QAction *action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The box switches this action off when the clipboard has no text it can take, so it
            // is switched on here unless the box is read-only.
            action->setEnabled(!box->isReadOnly());
            connect(action, &QAction::triggered, this, [this, box] { PasteImage(box); });
        }
    // exec returns after the menu has closed; only then does the unique_ptr delete it.
    menu->exec(at);
    return true;
}

void ImageActions::ChooseFile()
{
    const QString path = chooseFile_();
    if (!path.isEmpty())
        Insert(lastBox_, kb::ImageFromFile(path), QFileInfo(path).fileName());
}

bool ImageActions::Insert(QPlainTextEdit *box, const Result<kb::ImageData> &image, const QString &alt)
{
    if (!image) {
        MsgBox::Show(image.message() + QStringLiteral("\nDe afbeelding is niet ingevoegd."), QString(),
                     MsgBox::Icon::Warning, &window_);
        return false;
    }
    int id = 0;
    try {
        // The number must exist before the tag can be written. When this fails the text is still
        // untouched.
        id = pending_.Add(database_(), *image);
    } catch (const dao::DaoError &error) {
        MsgBox::Show(error.Message(), QString(), MsgBox::Icon::Warning, &window_);
        return false;
    }
    QTextCursor cursor = box->textCursor();
    // Drops the selection and goes to its end, so selected text is not replaced: with 5 to 9
    // selected the tag goes in at 9.
    cursor.setPosition(cursor.selectionEnd());
    cursor.insertText(kb::ImageTag(id, *image, alt));
    // textCursor() gave a copy, so the box only follows the new position when it is set back.
    box->setTextCursor(cursor);
    box->setFocus();
    emit Inserted();
    return true;
}
