/*
 * Cuts the line after the last credit line out of a page, so that pages differing only there
 * compare and hash as equal. TimeLine finds the range, and the three functions below it work on
 * the bytes on either side. Without a range they take the whole page.
 */
#include "site/PageDigest.h"

#include <QCryptographicHash>

namespace PageDigest {
namespace {

const QByteArray kCreditLine = QByteArrayLiteral("Automatisch gegenereerd door ");

// The start and the end (past its CR LF) of the time line, or {-1, -1}.
std::pair<qsizetype, qsizetype> TimeLine(const QByteArray &page)
{
    // The last match counts, so the same words earlier in the page's text do not move the cut.
    const qsizetype credit = page.lastIndexOf(kCreditLine);
    if (credit < 0)
        return {-1, -1};
    const qsizetype start = page.indexOf('\n', credit);
    if (start < 0)
        return {-1, -1};
    // With the credit line's LF at 99 and the next at 119 the result is {100, 120}; a last line
    // without LF runs to the page's end.
    qsizetype end = page.indexOf('\n', start + 1);
    end = end < 0 ? page.size() : end + 1;
    return {start + 1, end};
}

}  // namespace

QByteArray WithoutCreditTime(const QByteArray &page)
{
    const auto [start, end] = TimeLine(page);
    if (start < 0)
        return page;
    QByteArray rest;
    rest.reserve(page.size() - (end - start));
    rest.append(page.constData(), start);
    rest.append(page.constData() + end, page.size() - end);
    return rest;
}

QString Sha256Hex(const QByteArray &page)
{
    const auto [start, end] = TimeLine(page);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (start < 0) {
        hash.addData(page);
    } else {
        hash.addData(QByteArrayView(page.constData(), start));
        hash.addData(QByteArrayView(page.constData() + end, page.size() - end));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool SamePage(const QByteArray &a, const QByteArray &b)
{
    const auto [aStart, aEnd] = TimeLine(a);
    const auto [bStart, bEnd] = TimeLine(b);
    if ((aStart < 0) != (bStart < 0))
        return false;
    if (aStart < 0)
        return a == b;
    return QByteArrayView(a.constData(), aStart) == QByteArrayView(b.constData(), bStart)
        && QByteArrayView(a.constData() + aEnd, a.size() - aEnd) == QByteArrayView(b.constData() + bEnd, b.size() - bEnd);
}

}  // namespace PageDigest
