/*
 * Passes paths from the caller to one worker thread through a queue guarded by mutex_. Remove
 * starts the worker when there is none; Finish lets it empty the queue, joins it and takes the
 * failures, after which Remove can start a new one. Both have to be called from the same thread,
 * since they use thread_ outside the lock.
 */
#include "publish/LocalCopyRemoval.h"

#include <QFile>

#include <system_error>

void LocalCopyRemoval::Remove(const QString &path)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = queue_.empty();
        queue_.push_back(path);
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Work(); });
        } catch (const std::system_error &) {
            // Makes Work return at an empty queue; on the caller's own thread it would otherwise
            // wait forever.
            finishing_ = true;  // no thread to be had: this file and any left go here and now
            Work();
            finishing_ = false;
        }
    } else if (wasEmpty)
        wake_.notify_one();  // otherwise the thread is at work and takes this one too
}

QList<QPair<QString, QString>> LocalCopyRemoval::Finish()
{
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            finishing_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    finishing_ = false;
    QList<QPair<QString, QString>> failures;
    failures.swap(failures_);
    return failures;
}

void LocalCopyRemoval::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || finishing_; });
        if (queue_.empty())
            return;  // finishing, and nothing left
        std::deque<QString> batch;
        // Taking the whole queue lets the files be removed without the lock, so Remove is not held
        // up.
        batch.swap(queue_);
        lock.unlock();
        QList<QPair<QString, QString>> failures;
        for (const QString &path : batch) {
            QFile page(path);
            if (page.exists() && !page.remove())
                failures.append({page.fileName(), page.errorString()});
        }
        lock.lock();
        failures_ += failures;
    }
}
