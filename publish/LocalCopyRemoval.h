#pragma once
// Removes the local copies of pages the server confirmed, on a thread of its own: an
// unlink of a page written moments before can take a tenth of a millisecond, and the
// next command to the server need not wait for it. Finish() waits for the last one.
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class LocalCopyRemoval {
public:
    LocalCopyRemoval() = default;
    ~LocalCopyRemoval() { Finish(); }
    LocalCopyRemoval(const LocalCopyRemoval &) = delete;
    LocalCopyRemoval &operator=(const LocalCopyRemoval &) = delete;

    // The file goes when its turn comes; a file that is not there is no failure.
    void Remove(const QString &path);
    // Waits until every file handed over has been handled. The failures, each as the
    // file's name and why, in the order handed over; empty when all went.
    QList<QPair<QString, QString>> Finish();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QString> queue_;
    bool finishing_ = false;
    QList<QPair<QString, QString>> failures_;
    std::thread thread_;  // started at the first Remove
};
