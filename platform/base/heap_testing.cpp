// Lets a test make one chosen heap allocation of its own thread fail, and
// count the allocations not yet given back.
#include "platform/base/heap_testing.h"

#include "platform/base/heap_points.h"

namespace {

std::atomic<long> s_live{0};

void NoteBlock(bool allocated) {
    s_live += allocated ? 1 : -1;
}

// Counting starts with the process, before any test allocates.
const bool s_counting = [] {
    heappoints::g_blockObserver = NoteBlock;
    return true;
}();

} // namespace

void HeapTestFailAllocation(unsigned nth) {
    heappoints::t_failCountdown = nth;
}

long HeapTestLiveAllocations() {
    (void)s_counting;
    return s_live.load();
}
