// The images read from bytes, a file or the clipboard: kept apart from the rest of
// ImageData, because decoding needs Qt's GUI library, which the runs without a window
// (--generate, --search) do not load.
#include "kb/ImageData.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

namespace kb {
namespace {

QString Megabytes(qint64 bytes)
{
    // Dutch notation with one decimal: 12,582,912 bytes gives 12,0 MB.
    return QLocale(QLocale::Dutch).toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

QString TooLarge(const QString &what, qint64 size)
{
    // All values go in with one arg call, so a file name that itself contains %2 is not filled in
    // a second time.
    return QStringLiteral("De afbeelding %1 is te groot: %2, en een afbeelding mag ten hoogste %3 zijn.")
        .arg(what, Megabytes(size), Megabytes(kMaxImageBytes));
}

}  // namespace

Result<ImageData> ImageFromBytes(const QByteArray &bytes, const QString &what)
{
    if (bytes.size() > kMaxImageBytes)
        return Failure{TooLarge(what, bytes.size())};
    // The reader takes its data from this buffer until the image is decoded, so the buffer is
    // declared first and outlives it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The kind comes from the bytes, never from a file name.
    const QByteArray format = reader.format().toLower();
    ImageData image;
    if (format == "png")
        image.kind = ImageKind::Png;
    else if (format == "jpeg" || format == "jpg")
        image.kind = ImageKind::Jpeg;
    else if (format == "gif")
        image.kind = ImageKind::Gif;
    else
        return Failure{QStringLiteral("De afbeelding %1 is geen PNG-, JPEG- of GIF-afbeelding.").arg(what)};
    // Asked before the pixels are decoded, so that an image claiming 30,000 x 30,000, which is 900
    // million pixels, is refused without taking the memory for it. The product is made in 64 bits
    // because it can pass the range of int.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        return Failure{QStringLiteral("De afbeelding %1 is te groot: %2 x %3 beeldpunten, en een afbeelding mag ten "
                                      "hoogste %4 miljoen beeldpunten hebben.")
                           .arg(what)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(kMaxImagePixels / 1'000'000)};
    // Decoding it whole is the only proof that a reader's browser can show it.
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return Failure{QStringLiteral("De afbeelding %1 is beschadigd: ze kan niet worden gelezen (%2).")
                           .arg(what, reader.errorString())};
    // The measures come from the decoded image, but what is kept and hashed is the input itself,
    // so the same file gives the same sha256 again and FindImage can recognise it.
    image.width = decoded.width();
    image.height = decoded.height();
    image.bytes = bytes;
    image.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return image;
}

Result<ImageData> ImageFromFile(const QString &path)
{
    const QString name = QStringLiteral("'%1'").arg(QFileInfo(path).fileName());
    const QFileInfo info(path);
    // A missing file has size 0 here and passes on to open, which gives the reason.
    if (info.size() > kMaxImageBytes)
        return Failure{TooLarge(name, info.size())};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Het bestand '%1' kan niet worden gelezen: %2").arg(path, file.errorString())};
    // One byte more than allowed is asked for on purpose: a file that grew after the check yields
    // 10,485,761 bytes, which ImageFromBytes refuses, instead of an image cut off at the limit.
    return ImageFromBytes(file.read(kMaxImageBytes + 1), name);
}

Result<ImageData> ImageFromScreenshot(const QImage &image)
{
    if (image.isNull())
        return Failure{QStringLiteral("Het klembord bevat geen bruikbare afbeelding.")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return Failure{QStringLiteral("De schermafdruk kan niet als PNG worden opgeslagen.")};
    buffer.close();
    // The PNG just made passes the same checks as a file, limits included. The text completes
    // their sentences, as in "De afbeelding op het klembord is te groot".
    return ImageFromBytes(bytes, QStringLiteral("op het klembord"));
}

}  // namespace kb
