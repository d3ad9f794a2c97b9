#pragma once
// Page text in the Windows-1252 code page. A character the code page lacks is written as a
// decimal character reference ("&#321;"), one per code point, so nothing of the text is lost.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Windows1252 {

// Appends the encoded text to out.
void Append(QByteArray &out, QStringView text);
// The text of bytes in the code page (a page as a browser reads it); an undefined byte
// becomes U+FFFD.
QString Decode(const QByteArray &bytes);

}  // namespace Windows1252
