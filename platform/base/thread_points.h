// Where a test library makes thread starts fail (off unless it sets it).
#pragma once

#include <atomic>

namespace threadpoints {

// The next this many thread starts (CreateThread, and the threads the layer
// starts for itself) fail as when the system has no thread to give; 0 by
// default.
extern std::atomic<int> g_failNextStarts;

// True, and one fewer left, when this thread start is one a test asked to
// fail. Every place that starts a thread asks first.
bool TakeFailedStart();

} // namespace threadpoints
