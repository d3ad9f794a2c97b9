#pragma once
// Writes the items of one page into a buffer: each item in the page code page, followed by
// CR LF. An item that holds line breaks of its own is written as it stands.
#include <QByteArray>
#include <QStringView>
#include <initializer_list>

class PageWriter {
public:
    explicit PageWriter(QByteArray &buffer) : buffer_(buffer) {}
    void WriteItem(QStringView item);
    // One item made of several parts, written one after the other.
    void WriteItem(std::initializer_list<QStringView> parts);
    // The same in UTF-8, for the pages of the modern form.
    void WriteUtf8Item(QStringView item);
    void WriteUtf8Item(std::initializer_list<QStringView> parts);

private:
    QByteArray &buffer_;
};
