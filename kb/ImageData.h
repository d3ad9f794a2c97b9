#pragma once
// An image for a problem's text (a pasted screenshot, a dropped or chosen file): checked,
// measured and named before anything is stored. The bytes are kept as they came, so the
// site serves exactly what the user gave; only a screenshot, which has no file, becomes PNG.
#include "platform/Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>
#include <QVector>

namespace kb {

enum class ImageKind { Png, Jpeg, Gif };

// Larger images are refused: they make pages slow and the knowledge base heavy.
inline constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;
// More pixels than this are refused too: such an image takes gigabytes to show, however
// small its file (a few hundred kilobytes of one colour can claim 30,000 x 30,000).
inline constexpr qint64 kMaxImagePixels = 50'000'000;
// Wider images are stored as they are; their tag gets this width, which the page holds.
inline constexpr int kPageImageWidth = 1600;
// The ALT text of a pasted image.
inline const QString kScreenshotAlt = QStringLiteral("Schermafdruk");

struct ImageData {
    ImageKind kind = ImageKind::Png;
    int width = 0;
    int height = 0;
    QByteArray bytes;
    QString sha256;  // of bytes, lower-case hex
};

// The value of Soort: "png", "jpeg", "gif"; and the file extension: "png", "jpg", "gif".
QString KindName(ImageKind kind);
QString KindExtension(ImageKind kind);
// Soort as stored; false for any other text.
bool KindFromName(const QString &name, ImageKind *kind);

// The bytes of a PNG, JPEG or GIF file. Refused, with the reason in Dutch naming what,
// when larger than kMaxImageBytes or kMaxImagePixels, of another kind, or not decodable whole.
Result<ImageData> ImageFromBytes(const QByteArray &bytes, const QString &what);
// A file's bytes; its size is checked before it is read.
Result<ImageData> ImageFromFile(const QString &path);
// A screenshot from the clipboard, stored as PNG.
Result<ImageData> ImageFromScreenshot(const QImage &image);

// "afb/12.png": where an image lies beside the pages.
QString ImageFileName(int id, ImageKind kind);
// True for a name of that form and nothing else.
bool IsImageFileName(const QString &name);
// <IMG SRC="afb/12.png" WIDTH=640 HEIGHT=480 ALT="scherm.png">, scaled down to
// kPageImageWidth when wider. alt is written with its quotes and brackets as entities.
QString ImageTag(int id, const ImageData &image, const QString &alt);

// The ids of the images a text shows: every SRC naming afb/N.png, .jpg or .gif (any
// letter case, with or without quotes), in order, each once.
QVector<int> ImageRefs(QStringView html);
// The text with every reference to afb/from.* turned into afb/to.*.
QString RenumberImage(const QString &html, int from, int to);

}  // namespace kb
