#pragma once
// Waiting without blocking the one thread: events (clicks, socket data) are handled while
// the wait goes on, and the thread sleeps between them instead of spinning.
#include <functional>

namespace EventWait {

// Handles events until condition() holds or timeoutMs has passed; a negative timeout
// waits without a deadline. Returns whether the condition holds.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs);

// Handles events for the given number of milliseconds.
void Sleep(int milliseconds);

// The program is ending (its main window went away during a run): from now on every wait
// returns at once, its condition as it stands, so nested runs unwind to their next safe
// point instead of going on unseen.
void RequestStop();
bool StopRequested();
// For tests, which go on after a stop.
void ClearStopForTesting();

}  // namespace EventWait
