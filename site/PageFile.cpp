#include "site/PageFile.h"

#include "site/SiteError.h"

#include <QFile>

void PageFile::Create(const QString &path)
{
    path_ = path;
    bytes_.resize(0);  // keeps the capacity: the next page reuses the memory
    open_ = true;
}

void PageFile::Close()
{
    if (!open_)
        return;
    open_ = false;
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw SiteError(QStringLiteral("Het bestand '%1' kan niet worden aangemaakt: %2.").arg(path_, file.errorString()));
    if (file.write(bytes_) != bytes_.size())
        throw SiteError(QStringLiteral("Het bestand '%1' kan niet worden geschreven: %2.").arg(path_, file.errorString()));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw SiteError(QStringLiteral("Het bestand '%1' kan niet worden gesloten: %2.").arg(path_, file.errorString()));
}

void PageFile::Abandon()
{
    open_ = false;
    bytes_.resize(0);
}
