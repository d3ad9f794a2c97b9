#include "kb/ImageData.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace kb {
namespace {

QString Megabytes(qint64 bytes)
{
    return QLocale(QLocale::Dutch).toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

QString TooLarge(const QString &what, qint64 size)
{
    return QStringLiteral("De afbeelding %1 is te groot: %2, en een afbeelding mag ten hoogste %3 zijn.")
        .arg(what, Megabytes(size), Megabytes(kMaxImageBytes));
}

// The SRC of an image in this folder: afb/12.png, in any letter case, quoted or not.
const QRegularExpression &ImageSource()
{
    static const QRegularExpression pattern(
        QStringLiteral("(\\bSRC\\s*=\\s*[\"']?(?:\\./)?afb/)([0-9]{1,9})(\\.(?:png|jpg|gif))(?=[\"'\\s>]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString AttributeText(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

}  // namespace

QString KindName(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Png:
        return QStringLiteral("png");
    case ImageKind::Jpeg:
        return QStringLiteral("jpeg");
    case ImageKind::Gif:
        return QStringLiteral("gif");
    }
    return QString();
}

QString KindExtension(ImageKind kind)
{
    return kind == ImageKind::Jpeg ? QStringLiteral("jpg") : KindName(kind);
}

bool KindFromName(const QString &name, ImageKind *kind)
{
    for (ImageKind candidate : {ImageKind::Png, ImageKind::Jpeg, ImageKind::Gif})
        if (name == KindName(candidate)) {
            *kind = candidate;
            return true;
        }
    return false;
}

Result<ImageData> ImageFromBytes(const QByteArray &bytes, const QString &what)
{
    if (bytes.size() > kMaxImageBytes)
        return Failure{TooLarge(what, bytes.size())};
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
    if (info.size() > kMaxImageBytes)
        return Failure{TooLarge(name, info.size())};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Het bestand '%1' kan niet worden gelezen: %2").arg(path, file.errorString())};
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
    return ImageFromBytes(bytes, QStringLiteral("op het klembord"));
}

QString ImageFileName(int id, ImageKind kind)
{
    return QStringLiteral("afb/%1.%2").arg(id).arg(KindExtension(kind));
}

bool IsImageFileName(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("afb/[1-9][0-9]{0,8}\\.(png|jpg|gif)")));
    return pattern.match(name).hasMatch();
}

QString ImageTag(int id, const ImageData &image, const QString &alt)
{
    int width = image.width;
    int height = image.height;
    if (width > kPageImageWidth) {
        height = int((qint64(height) * kPageImageWidth + width / 2) / width);
        width = kPageImageWidth;
    }
    return QStringLiteral("<IMG SRC=\"%1\" WIDTH=%2 HEIGHT=%3 ALT=\"%4\">")
        .arg(ImageFileName(id, image.kind))
        .arg(width)
        .arg(height)
        .arg(AttributeText(alt));
}

QVector<int> ImageRefs(QStringView html)
{
    QVector<int> ids;
    QSet<int> seen;
    QRegularExpressionMatchIterator it = ImageSource().globalMatch(html);
    while (it.hasNext()) {
        const int id = it.next().captured(2).toInt();
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return ids;
}

QString RenumberImage(const QString &html, int from, int to)
{
    QString result;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = ImageSource().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2).toInt() != from)
            continue;
        result += QStringView(html).mid(done, match.capturedStart(2) - done);
        result += QString::number(to);
        done = match.capturedEnd(2);
    }
    result += QStringView(html).mid(done);
    return result;
}

}  // namespace kb
