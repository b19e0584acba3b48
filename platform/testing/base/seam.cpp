// SPDX-License-Identifier: MIT
// The base services' seam for tests: thread starts that fail on request, and
// heap blocks that fail on request and are counted. Otherwise the host's own
// calls.
#include "platform/base/sys_base.h"
#include "platform/testing/base/base_testing.h"

#include <atomic>

namespace {

std::atomic<int> s_failStarts{0};
thread_local unsigned t_failCountdown = 0;
std::atomic<long> s_liveBlocks{0};

bool TakeFailedStart() {
    int left = s_failStarts.load();
    while (left > 0)
        if (s_failStarts.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

} // namespace

namespace sysbase {

bool StartThread(std::thread& thread, std::function<void()> body) {
    if (TakeFailedStart())
        return false;
    return host::StartThread(thread, std::move(body));
}

bool StartDetachedThread(size_t stackSize, std::function<void()> body) {
    if (TakeFailedStart())
        return false;
    return host::StartDetachedThread(stackSize, std::move(body));
}

void* AllocateBlock(size_t bytes, bool zeroed) {
    if (t_failCountdown != 0 && --t_failCountdown == 0)
        return nullptr;
    void* block = host::AllocateBlock(bytes, zeroed);
    if (block)
        ++s_liveBlocks;
    return block;
}

void FreeBlock(void* block) {
    --s_liveBlocks;
    host::FreeBlock(block);
}

} // namespace sysbase

void FailNextThreadStarts(int count) {
    s_failStarts = count;
}

void HeapTestFailAllocation(unsigned nth) {
    t_failCountdown = nth;
}

long HeapTestLiveAllocations() {
    return s_liveBlocks.load();
}
