// Lets a test make one chosen heap allocation of its own thread fail, and
// count the allocations not yet given back.
#include <atomic>

#include "platform/ndis/ndis_testing.h"

namespace {
thread_local unsigned t_failCountdown = 0;
std::atomic<long> s_live{0};
} // namespace

void HeapTestFailAllocation(unsigned nth) {
    t_failCountdown = nth;
}

long HeapTestLiveAllocations() {
    return s_live.load();
}

// Called by HeapAlloc: true when this allocation is the one to fail.
bool HeapTestTakeFailure() {
    if (t_failCountdown == 0)
        return false;
    return --t_failCountdown == 0;
}

// Called by HeapAlloc and HeapFree for each block given out and given back.
void HeapTestNoteBlock(bool allocated) {
    s_live += allocated ? 1 : -1;
}
