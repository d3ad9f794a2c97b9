#include "tests/support/ImageSamples.h"

#include <QBuffer>
#include <QImage>

namespace ImageSamples {
namespace {

QByteArray Encoded(int width, int height, int seed, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed * 31) & 0xff, (y * 13 + seed * 17) & 0xff, ((x ^ y) + seed) & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

QByteArray Png(int width, int height, int seed)
{
    return Encoded(width, height, seed, "PNG");
}

QByteArray Jpeg(int width, int height, int seed)
{
    return Encoded(width, height, seed, "JPEG");
}

QByteArray Gif()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00,
        0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
        0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char *>(bytes), int(sizeof bytes));
}

QByteArray DamagedPng()
{
    QByteArray bytes = Png(64, 64);
    // Past the signature and IHDR, into IDAT: its checksum no longer matches.
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
        bytes[i] = char(~bytes[i]);
    return bytes;
}

QByteArray PaddedPng(int megabytes)
{
    QByteArray bytes = Png(16, 16);
    bytes.append(QByteArray(qsizetype(megabytes) * 1024 * 1024 - bytes.size(), '\0'));
    return bytes;
}

}  // namespace ImageSamples
