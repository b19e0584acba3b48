// Where a test library makes a heap allocation fail or counts the blocks.
// Both points are off (0, null) unless that library sets them.
#pragma once

#include <atomic>

namespace heappoints {

// Allocations of this thread until one fails: 1 fails the next, 0 none.
extern thread_local unsigned t_failCountdown;

// Called for each block given out (true) and given back (false); null by default.
using BlockObserver = void (*)(bool allocated);
extern std::atomic<BlockObserver> g_blockObserver;

} // namespace heappoints
