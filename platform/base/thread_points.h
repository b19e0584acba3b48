// Where a test library makes thread starts fail (off unless it sets it).
#pragma once

#include <atomic>

namespace threadpoints {

// The next this many CreateThread calls fail as when the system has no thread
// to give; 0 by default.
extern std::atomic<int> g_failNextStarts;

} // namespace threadpoints
