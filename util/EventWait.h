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

}  // namespace EventWait
