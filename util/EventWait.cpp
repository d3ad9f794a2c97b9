/*
 * Runs the Qt event loop in the calling thread until a condition holds, the deadline passes or a
 * stop is requested. One flag shared by the whole process holds the stop and stays set until
 * ClearStopForTesting.
 */
#include "util/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace EventWait {

namespace {
bool stopRequested = false;
}

void RequestStop()
{
    stopRequested = true;
}

bool StopRequested()
{
    return stopRequested;
}

void ClearStopForTesting()
{
    stopRequested = false;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // Asked before the stop flag, so a condition that already holds gives true even after a stop.
    if (condition())
        return true;
    if (stopRequested)
        return false;
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    // The timer only wakes the sleeping loop at the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, [] {});
    if (timeoutMs >= 0)
        wake.start(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired() || stopRequested)
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // The condition never holds, so only the deadline or a stop ends this wait.
    WaitFor([] { return false; }, milliseconds);
}

}  // namespace EventWait
