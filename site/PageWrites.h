#pragma once
// The page writes of a run, done by a few threads beside the one that makes the pages.
// Most of a page's cost is the system's: making the file, linking or renaming it, and
// those calls of several pages overlap. Each page is still put on disk whole (PageStore);
// the order in which pages reach the disk is not the order they were handed over.
#include "site/PageStore.h"
#include "site/PageWriter.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PageWrites {
public:
    explicit PageWrites(int threads = DefaultThreads());
    // Waits for every page handed over; a failure then goes unreported.
    ~PageWrites();
    PageWrites(const PageWrites &) = delete;
    PageWrites &operator=(const PageWrites &) = delete;

    // Hands a whole page over; waits while many pages are still to be written. Throws the
    // SiteError of an earlier page that failed, before taking this one: of the pages handed
    // over, the first that failed, whichever writer got there first.
    void Write(const QString &path, QByteArray page, bool mayExist = true);
    // Hands a page over that a writer makes itself, by calling build with its writer: the
    // making and encoding of large pages is shared too. build holds copies of what it
    // writes and touches nothing of the run. Throws as Write does.
    using Builder = std::function<void(PageWriter &)>;
    void Build(const QString &path, Builder build, bool mayExist = true);
    // Waits until every page handed over is on disk. Throws the SiteError of the first
    // page that failed; the pages handed over before and after it are written.
    void Finish();
    // An empty buffer, with the memory of a page already written when there is one.
    QByteArray SpareBuffer();

    static int DefaultThreads();

private:
    struct Job {
        QString path;
        QByteArray page;
        Builder build;  // when set, makes page
        bool mayExist;
        quint64 order;  // handed over as the order-th page
    };
    void Hand(Job job);
    // Gives the pages handed over since the last time to the writers, under one lock.
    // throwing: then throws the failure that a writer reported.
    void Flush(bool throwing);
    void Work();
    // With the lock held: when a page failed, waits for the pages in flight, so that the
    // failure of the first page handed over is the one thrown, not that of a writer that
    // happened to be faster.
    void ThrowFailure(std::unique_lock<std::mutex> &lock);
    void WaitAll(std::unique_lock<std::mutex> &lock);

    std::mutex mutex_;
    std::condition_variable ready_;  // a job waits, or the writes stop
    std::condition_variable done_;   // a job is finished
    std::deque<Job> jobs_;
    std::vector<QByteArray> spare_;
    // Jobs written, with their paths and builders and what those hold: let go of by the
    // thread that made them, at its next hand-over or Finish. Memory freed by another thread
    // than the one that took it has the two wait for each other in the allocator.
    std::vector<Job> spent_;
    // Handed over, not yet given to the writers: they get pages a few at a time, so that
    // the thread handing them over takes the lock and wakes a writer less often.
    static constexpr std::size_t kHandedTogether = 16;
    std::vector<Job> pending_;
    std::atomic<bool> failed_{false};  // failure_ is set: the next hand-over throws it
    int busy_ = 0;     // writers writing a page
    int idle_ = 0;     // writers waiting for one
    bool waiting_ = false;  // the thread that hands pages over waits for the writers
    bool stopping_ = false;
    QString failure_;
    quint64 failureOrder_ = 0;
    quint64 handedOver_ = 0;  // by the thread that hands pages over
    std::vector<std::thread> threads_;
    std::size_t limit_;
};
