// Critical sections (recursive, as on the device) and the process heap.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/base.h"

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    cs->impl = new (std::nothrow) std::recursive_mutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex*>(cs->impl)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

namespace {
int s_processHeap;
}

HANDLE GetProcessHeap() { return &s_processHeap; }

// Test hooks (heap_testing.cpp): a failure a test asked for, and the count of
// blocks given out and not yet given back.
bool HeapTestTakeFailure();
void HeapTestNoteBlock(bool allocated);

LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
    if (heap != &s_processHeap)
        return nullptr;
    if (HeapTestTakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    else
        HeapTestNoteBlock(true);
    return p;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID memory) {
    if (heap != &s_processHeap)
        return FALSE;
    if (memory)
        HeapTestNoteBlock(false);
    std::free(memory);
    return TRUE;
}
