/*
 * Packs the names end to end in one byte buffer and keeps the end offset of each, so both members
 * must grow and be cleared together.
 */
#include "site/UploadFileList.h"

UploadFileList::UploadFileList(const QStringList &names)
{
    for (const QString &name : names)
        append(name);
}

QString UploadFileList::at(qsizetype index) const
{
    // After "a.html" and "bc.html" ends_ holds 6 and 13, so at(1) reads 7 bytes from byte 6.
    const qsizetype start = index == 0 ? 0 : qsizetype(ends_.at(index - 1));
    return QString::fromUtf8(bytes_.constData() + start, qsizetype(ends_.at(index)) - start);
}

void UploadFileList::append(const QString &name)
{
    bytes_ += name.toUtf8();
    ends_.append(quint32(bytes_.size()));
}

void UploadFileList::clear()
{
    bytes_.clear();
    ends_.clear();
}

QStringList UploadFileList::toList() const
{
    QStringList names;
    names.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        names << at(i);
    return names;
}
