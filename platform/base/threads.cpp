// Detached threads (of a given stack size where asked), ticks and sleeping.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <new>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "platform/base/base.h"
#include "platform/base/thread_points.h"

namespace threadpoints {

std::atomic<int> g_failNextStarts{0};

bool TakeFailedStart() {
    int left = g_failNextStarts.load();
    while (left > 0)
        if (g_failNextStarts.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

} // namespace threadpoints

namespace {

struct ThreadStart {
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

void* RunThread(void* argument) {
    ThreadStart what = *static_cast<ThreadStart*>(argument);
    delete static_cast<ThreadStart*>(argument);
    what.start(what.parameter);
    return nullptr;
}

// A stack of at least bytes, whole pages, never below the system's least.
size_t StackBytes(size_t bytes) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t least = (size_t)PTHREAD_STACK_MIN;
    if (bytes < least)
        bytes = least;
    return (bytes + page - 1) / page * page;
}

size_t DefaultStackBytes() {
    pthread_attr_t attributes;
    size_t bytes = 8u << 20;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &bytes);
        pthread_attr_destroy(&attributes);
    }
    return bytes;
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (threadpoints::TakeFailedStart()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    static std::atomic_uintptr_t s_nextToken{1};
    auto* what = new (std::nothrow) ThreadStart{start, parameter};
    pthread_attr_t attributes;
    if (!what || pthread_attr_init(&attributes) != 0) {
        delete what;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // 0 keeps the system's default stack.
    bool ok = stackSize == 0 || pthread_attr_setstacksize(&attributes, StackBytes(stackSize)) == 0;
    pthread_t thread;
    int started = ok ? pthread_create(&thread, &attributes, RunThread, what) : EINVAL;
    if (started == EINVAL && stackSize != 0) {
        // The process's thread-local storage sits on every thread's stack
        // and leaves no room in one this small: the default stack then.
        pthread_attr_setstacksize(&attributes, DefaultStackBytes());
        started = pthread_create(&thread, &attributes, RunThread, what);
    }
    ok = started == 0;
    pthread_attr_destroy(&attributes);
    if (!ok) {
        delete what;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    uintptr_t token = s_nextToken.fetch_add(1);
    if (threadId)
        *threadId = (DWORD)token;
    // A token, not a kernel object: nothing to release.
    return reinterpret_cast<HANDLE>(token << 4);
}

DWORD GetTickCount() {
    using namespace std::chrono;
    return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
