#include "site/PageWrites.h"

#include "site/SiteError.h"

#include <QThread>

#include <algorithm>

// Room for a batch of pages: the thread that hands them over reads the knowledge base a
// few hundred problems at a time, and the writers must not run dry while it does.
PageWrites::PageWrites(int threads) : limit_(std::size_t(64 * std::max(1, threads)))
{
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { Work(); });
}

PageWrites::~PageWrites()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (Job &job : pending_)
            jobs_.push_back(std::move(job));
        pending_.clear();
        ready_.notify_all();
        WaitAll(lock);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

int PageWrites::DefaultThreads()
{
    // A writer spends most of its time waiting on the file system (the folder's lock, the
    // journal), so one more than the processors keeps them busy; beyond 4 the kernel's
    // serialised file creation in one folder gains nothing.
    return std::clamp(QThread::idealThreadCount() + 1, 3, 4);
}

void PageWrites::ThrowFailure(std::unique_lock<std::mutex> &lock)
{
    if (failure_.isEmpty())
        return;
    WaitAll(lock);
    const QString failure = failure_;
    failure_.clear();
    failed_ = false;
    throw SiteError(failure);
}

void PageWrites::Write(const QString &path, QByteArray page, bool mayExist)
{
    Hand(Job{path, std::move(page), Builder(), mayExist, 0});
}

void PageWrites::Build(const QString &path, Builder build, bool mayExist)
{
    Hand(Job{path, QByteArray(), std::move(build), mayExist, 0});
}

void PageWrites::Hand(Job job)
{
    if (failed_.load(std::memory_order_relaxed))
        Flush(true);  // throws, before taking this page
    job.order = ++handedOver_;
    pending_.push_back(std::move(job));
    if (pending_.size() >= kHandedTogether)
        Flush(false);
}

void PageWrites::Flush(bool throwing)
{
    std::vector<Job> spent;  // let go of after the lock
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        spent.swap(spent_);
        if (jobs_.size() >= limit_) {
            // Woken once the writers have caught up by half, not after every page.
            waiting_ = true;
            done_.wait(lock, [this] { return jobs_.size() <= limit_ / 2; });
            waiting_ = false;
        }
        for (Job &pending : pending_)
            jobs_.push_back(std::move(pending));
        pending_.clear();
        wake = idle_ > 0;
        if (throwing) {
            ready_.notify_all();
            ThrowFailure(lock);
        }
    }
    if (wake)
        ready_.notify_all();
}

void PageWrites::WaitAll(std::unique_lock<std::mutex> &lock)
{
    waiting_ = true;
    done_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    waiting_ = false;
}

void PageWrites::Finish()
{
    Flush(false);
    std::vector<Job> spent;
    std::unique_lock<std::mutex> lock(mutex_);
    WaitAll(lock);
    spent.swap(spent_);
    ThrowFailure(lock);
}

QByteArray PageWrites::SpareBuffer()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty())
        return QByteArray();
    QByteArray buffer = std::move(spare_.back());
    spare_.pop_back();
    buffer.resize(0);  // keeps the capacity
    return buffer;
}

void PageWrites::Work()
{
    PageStore store;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        if (job.build && !spare_.empty()) {
            job.page = std::move(spare_.back());
            spare_.pop_back();
            job.page.resize(0);  // keeps the capacity
        }
        lock.unlock();
        QString failure;
        try {
            if (job.build) {
                PageWriter writer(job.page);
                job.build(writer);
            }
            store.Store(job.path, job.page, job.mayExist);
        } catch (const SiteError &error) {
            failure = error.Message();
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        lock.lock();
        --busy_;
        if (!failure.isEmpty() && (failure_.isEmpty() || job.order < failureOrder_)) {
            failure_ = failure;
            failureOrder_ = job.order;
            failed_ = true;
        }
        if (spare_.size() < limit_)
            spare_.push_back(std::move(job.page));
        spent_.push_back(std::move(job));
        if (waiting_ && (jobs_.size() <= limit_ / 2 || (jobs_.empty() && busy_ == 0)))
            done_.notify_all();
    }
}
