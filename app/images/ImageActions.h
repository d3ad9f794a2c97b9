#pragma once
// Putting an image into the elaboration or the solution: Ctrl+V (or "Plakken" in the box's
// menu) with a screenshot on the clipboard, a dropped file, or the button "Afbeelding..." with a file dialog. Each
// puts the image's tag at the cursor of the box; the image itself waits in Pending() until
// the save of the texts stores it (kb/PendingImages.h). A refused image (too large, not a
// PNG, JPEG or GIF, damaged) is shown as a warning that names the reason; nothing changes.
#include "kb/ImageData.h"
#include "kb/PendingImages.h"
#include "platform/dao/Database.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>

class QMimeData;
class QPoint;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class ImageActions : public QObject {
    Q_OBJECT
public:
    // boxes: the elaboration and the solution box; the button stands under below, as wide
    // and as tall, wherever the window's layout puts that. database: the open knowledge base.
    ImageActions(QWidget &window, std::array<QPlainTextEdit *, 2> boxes, QWidget *below,
                 std::function<dao::Database &()> database);

    QPushButton *Button() const { return button_; }
    kb::PendingImages &Pending() { return pending_; }
    // What the file dialog answers (a path, empty for Annuleren); tests answer themselves.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }

    // Puts the image's tag at the cursor of box. False when it is refused (the warning is shown).
    bool Insert(QPlainTextEdit *box, const Result<kb::ImageData> &image, const QString &alt);
    // Before the window's boxes go: their teardown sends events, and the filter would ask a box
    // half destroyed for its viewport.
    void StopWatching();

signals:
    // A tag was put into a box.
    void Inserted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChooseFile();
    // True when the clipboard holds an image and no text: then a paste is the image's.
    bool PasteImage(QPlainTextEdit *box);
    // The box's context menu with "Plakken" for the picture; false when the clipboard has none.
    bool ShowContextMenu(QPlainTextEdit *box, const QPoint &at);
    static QStringList ImageFiles(const QMimeData *mime);
    QPlainTextEdit *BoxOf(QObject *watched) const;

    QWidget &window_;
    std::array<QPlainTextEdit *, 2> boxes_;
    QWidget *below_;
    std::function<dao::Database &()> database_;
    QPushButton *button_ = nullptr;
    QPlainTextEdit *lastBox_;  // where the button's image goes: the box last in focus
    kb::PendingImages pending_;
    std::function<QString()> chooseFile_;
};

// The image a clipboard holds: the PNG bytes as the screenshot tool gave them when it
// offers PNG, otherwise its picture made PNG.
Result<kb::ImageData> ClipboardImage(const QMimeData *mime);
