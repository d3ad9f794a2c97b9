/*
 * Gathers a page in bytes_ between Create and Close, then stores it on this thread or moves it to
 * the writers.
 */
#include "site/PageFile.h"

#include "site/PageWrites.h"

void PageFile::Create(const QString &path, bool mayExist)
{
    path_ = path;
    mayExist_ = mayExist;
    bytes_.resize(0);  // keeps the capacity: the next page reuses the memory
    open_ = true;
}

void PageFile::Close()
{
    if (!open_)
        return;
    // Cleared before the write, so a Close after one that threw does nothing.
    open_ = false;
    if (!writes_) {
        store_.Store(path_, bytes_, mayExist_);
        return;
    }
    QByteArray page = std::move(bytes_);
    bytes_ = writes_->SpareBuffer();
    writes_->Write(path_, std::move(page), mayExist_);
}

void PageFile::Abandon()
{
    open_ = false;
    bytes_.resize(0);
}
