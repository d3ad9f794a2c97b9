/*
 * Names image files, writes the tags that show them, and finds or renumbers those references in a
 * text. A tag from ImageTag carries the name made by ImageFileName, and ImageRefs and
 * RenumberImage recognise it again through the one pattern in ImageSource. A change in the form of
 * the name therefore has to be made in all of these and in IsImageFileName. Nothing here touches a
 * database or decodes an image.
 */
#include "kb/ImageData.h"

#include <QRegularExpression>
#include <QSet>

namespace kb {
namespace {

// The SRC of an image in this folder: afb/12.png, in any letter case, quoted or not.
const QRegularExpression &ImageSource()
{
    // Callers read group 2, the digits, by its number, so the groups must keep their order. Nine
    // digits at most fit an int, and the lookahead makes the name end after the extension:
    // afb/12.png.bak does not match.
    static const QRegularExpression pattern(
        QStringLiteral("(\\bSRC\\s*=\\s*[\"']?(?:\\./)?afb/)([0-9]{1,9})(\\.(?:png|jpg|gif))(?=[\"'\\s>]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString AttributeText(QString text)
{
    // The ampersand goes first: replaced later, it would escape the entities the other lines have
    // just put in.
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

QString ImageFileName(int id, ImageKind kind)
{
    return QStringLiteral("afb/%1.%2").arg(id).arg(KindExtension(kind));
}

bool IsImageFileName(const QString &name)
{
    // Stricter than ImageSource: lower case only and no leading zero, so afb/012.png is refused
    // here, while ImageRefs reads it as image 12.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("afb/[1-9][0-9]{0,8}\\.(png|jpg|gif)")));
    return pattern.match(name).hasMatch();
}

QString ImageTag(int id, const ImageData &image, const QString &alt)
{
    int width = image.width;
    int height = image.height;
    if (width > kPageImageWidth) {
        // Adding half the width rounds to the nearest pixel: 3200 x 1801 gives (1801 * 1600 +
        // 1600) / 3200 = 901. It must come before width is overwritten.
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
        // Only the digits are replaced; the folder, letter case, quotes and extension stay as the
        // text had them.
        result += QStringView(html).mid(done, match.capturedStart(2) - done);
        result += QString::number(to);
        done = match.capturedEnd(2);
    }
    result += QStringView(html).mid(done);
    return result;
}

}  // namespace kb
