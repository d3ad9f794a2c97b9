#include "site/Windows1252.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Windows1252 {
namespace {

// Bytes 0x80..0x9F of the code page; 0 where the code page defines no character.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98..9F
};

// The byte for a character outside Latin-1, or 0 when the code page lacks it.
char ByteForHighCharacter(char16_t c)
{
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return 0;
}

// Writes "&#" + the code point's decimal digits + ";" at out; returns the end.
char *WriteReference(char *out, char32_t codePoint)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + codePoint % 10);
        codePoint /= 10;
    } while (codePoint != 0);
    *out++ = '&';
    *out++ = '#';
    while (n > 0)
        *out++ = digits[--n];
    *out++ = ';';
    return out;
}

// The most bytes one UTF-16 unit becomes: "&#" + five digits + ";" (a surrogate pair, two
// units, becomes at most "&#1114111;").
constexpr qsizetype kMostBytesPerUnit = 8;

}  // namespace

void Append(QByteArray &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    // Room for the worst case first, written through a pointer, then cut to what was
    // written: one size check for the whole text instead of one per character.
    const qsizetype start = out.size();
    const qsizetype most = start + text.size() * kMostBytesPerUnit;
    if (out.capacity() < most)
        out.reserve(std::max(most, 2 * out.capacity()));
    out.resize(most);
    char *dst = out.data() + start;
    while (p < end) {
        // Plain ASCII goes through in runs: by far the most of every page.
#if defined(__SSE2__)
        // Sixteen units at a time: their high bits tested at once, packed to bytes at once.
        const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (end - p >= 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
            const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), notAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(low, high));
            dst += 16;
            p += 16;
        }
#endif
        while (end - p >= 4) {
            quint64 four;
            std::memcpy(&four, p, sizeof four);
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            dst[0] = static_cast<char>(p[0]);
            dst[1] = static_cast<char>(p[1]);
            dst[2] = static_cast<char>(p[2]);
            dst[3] = static_cast<char>(p[3]);
            dst += 4;
            p += 4;
        }
        while (p < end && *p < 0x80)
            *dst++ = static_cast<char>(*p++);
        if (p == end)
            break;
        const char16_t c = *p++;
        if (c >= 0xA0 && c <= 0xFF) {
            *dst++ = static_cast<char>(c);
        } else if (c >= 0x80 && c < 0xA0) {
            // C1 controls: the code page puts other characters at these bytes.
            dst = WriteReference(dst, c);
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            dst = WriteReference(dst, QChar::surrogateToUcs4(c, *p));
            ++p;
        } else if (const char byte = ByteForHighCharacter(c)) {
            *dst++ = byte;
        } else {
            dst = WriteReference(dst, c);
        }
    }
    out.resize(dst - out.constData());
}

QString Decode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b < 0xA0)
            *out++ = kHighControls[b - 0x80] ? QChar(kHighControls[b - 0x80]) : QChar(QChar::ReplacementCharacter);
        else
            *out++ = QChar(b);
    }
    return text;
}

}  // namespace Windows1252
