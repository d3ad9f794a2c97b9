#pragma once
// What makes two versions of a page the same page: their bytes, less the time line of the
// credit footer. A page written again with nothing changed but the time need not be written
// to disk nor sent to the server again, and the copy there keeps the time of its last real
// change.
#include <QByteArray>
#include <QString>

namespace PageDigest {

// The page's bytes without the line that follows the credit line ("Automatisch gegenereerd
// door ..."), which holds the time of the run. Bytes without a credit line (an image, a style
// sheet, a script) come back as they are.
QByteArray WithoutCreditTime(const QByteArray &page);

// SHA-256 of WithoutCreditTime(page), in lower-case hex.
QString Sha256Hex(const QByteArray &page);

// True when the two pages differ at most in their credit time line.
bool SamePage(const QByteArray &a, const QByteArray &b);

}  // namespace PageDigest
