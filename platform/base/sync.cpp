// Critical sections (recursive, as on the device) and the process heap.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/base.h"
#include "platform/base/heap_points.h"

namespace {
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

std::recursive_mutex* MutexOf(LPCRITICAL_SECTION cs) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(cs->storage));
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    new (cs->storage) std::recursive_mutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    MutexOf(cs)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    MutexOf(cs)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    MutexOf(cs)->~recursive_mutex();
}

namespace {
int s_processHeap;
}

HANDLE GetProcessHeap() {
    return &s_processHeap;
}

namespace heappoints {
thread_local unsigned t_failCountdown = 0;
std::atomic<BlockObserver> g_blockObserver{nullptr};
} // namespace heappoints

namespace {

// True when this allocation is the one a test asked to fail.
bool TakeFailure() {
    unsigned& countdown = heappoints::t_failCountdown;
    return countdown != 0 && --countdown == 0;
}

void NoteBlock(bool allocated) {
    if (heappoints::BlockObserver observe = heappoints::g_blockObserver.load())
        observe(allocated);
}

} // namespace

LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
    if (heap != &s_processHeap)
        return nullptr;
    if (TakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    else
        NoteBlock(true);
    return p;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID memory) {
    if (heap != &s_processHeap)
        return FALSE;
    if (memory)
        NoteBlock(false);
    std::free(memory);
    return TRUE;
}
