// Detached threads, ticks and sleeping.
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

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

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (threadpoints::TakeFailedStart()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    static std::atomic_uintptr_t s_nextToken{1};
    try {
        std::thread worker([start, parameter] { start(parameter); });
        worker.detach();
    } catch (...) {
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
