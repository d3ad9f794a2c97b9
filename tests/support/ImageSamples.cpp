/*
 * Makes image bytes in memory, either by painting a computed pattern and letting Qt encode it, or
 * from a fixed table for the GIF. The damaged, falsely sized and padded variants all start as a
 * small valid PNG from Png() and then have their bytes changed or extended, so their offsets
 * depend on the PNG layout. No state is kept between calls.
 */
#include "tests/support/ImageSamples.h"

#include <QBuffer>
#include <QImage>

namespace ImageSamples {
namespace {

// Each channel is cut to 8 bits. Pixel (0, 0) is (31, 17, 1) for seed 1 and (62, 34, 2) for seed
// 2; seeds that differ by 256 give the same picture.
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

QByteArray PngClaiming(int width, int height)
{
    // The pixel data stays that of 8 x 8, so the result is small however large the claimed size.
    QByteArray bytes = Png(8, 8);
    // IHDR's data follows the 8-byte signature, the chunk's length and its type.
    const auto put = [&bytes](int at, quint32 value) {
        // PNG numbers have their highest byte first: 300 is written as 00 00 01 2c.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (24 - 8 * i));
    };
    put(16, quint32(width));
    put(20, quint32(height));
    // The chunk's CRC-32, over its type and data.
    quint32 crc = 0xffffffffu;
    // Bytes 12 to 28 are the 4 of the type and the 13 of the data. Without a new checksum a reader
    // could reject the header as damaged before it looks at the size.
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= uchar(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put(12 + 4 + 13, ~crc);
    return bytes;
}

QByteArray PaddedPng(int megabytes)
{
    QByteArray bytes = Png(16, 16);
    // The total is exactly megabytes * 1024 * 1024 bytes. The cast comes first so that the product
    // is not computed as an int, which would overflow from 2048 on.
    bytes.append(QByteArray(qsizetype(megabytes) * 1024 * 1024 - bytes.size(), '\0'));
    return bytes;
}

}  // namespace ImageSamples
