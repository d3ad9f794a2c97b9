/*
 * Appends items to the caller's buffer, as Windows-1252 or UTF-8. The parts of a list share one CR
 * LF at the end, so an empty list still writes a bare line break.
 */
#include "site/PageWriter.h"

#include "site/Windows1252.h"

void PageWriter::WriteItem(QStringView item)
{
    Windows1252::Append(buffer_, item);
    buffer_.append("\r\n", 2);
}

void PageWriter::WriteItem(std::initializer_list<QStringView> parts)
{
    for (QStringView part : parts)
        Windows1252::Append(buffer_, part);
    buffer_.append("\r\n", 2);
}

void PageWriter::WriteUtf8Item(QStringView item)
{
    buffer_.append(item.toUtf8());
    buffer_.append("\r\n", 2);
}

void PageWriter::WriteUtf8Item(std::initializer_list<QStringView> parts)
{
    for (QStringView part : parts)
        buffer_.append(part.toUtf8());
    buffer_.append("\r\n", 2);
}
