// SPDX-License-Identifier: MIT
// Critical sections (recursive, as on the device) and the process heap.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/base.h"
#include "platform/base/sys_base.h"

namespace {
// The mutex is built inside the structure's storage, so a library whose mutex is larger or more
// strictly aligned must stop the build here.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

std::recursive_mutex* MutexOf(LPCRITICAL_SECTION cs) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(cs->storage));
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    // Must run once before any other call on cs, since the others treat the storage as a living
    // mutex.
    new (cs->storage) std::recursive_mutex();
}

// The lock itself, left out of the check: its callers are checked to take
// it and let it go.
void EnterCriticalSection(LPCRITICAL_SECTION cs) NO_THREAD_SAFETY_ANALYSIS {
    MutexOf(cs)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) NO_THREAD_SAFETY_ANALYSIS {
    MutexOf(cs)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    // No thread may hold or be waiting for the lock at this point.
    MutexOf(cs)->~recursive_mutex();
}

namespace {
// Only its address matters: it serves as the process heap's handle, and the value is never read.
int s_processHeap;
}

HANDLE GetProcessHeap() {
    return &s_processHeap;
}

void* sysbase::host::AllocateBlock(size_t bytes, bool zeroed) {
    // A request for 0 bytes takes 1, so null can only mean that memory ran out.
    return zeroed ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
}

void sysbase::host::FreeBlock(void* block) {
    std::free(block);
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
    if (heap != &s_processHeap)
        return nullptr;
    void* p = sysbase::AllocateBlock(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID memory) {
    if (heap != &s_processHeap)
        return FALSE;
    // Freeing null succeeds without reaching FreeBlock, which must not be given null.
    if (memory)
        sysbase::FreeBlock(memory);
    return TRUE;
}
