// Detached threads, ticks and sleeping.
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "platform/base/base.h"
#include "platform/base/sys_base.h"

bool sysbase::host::StartThread(std::thread& thread, std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
    } catch (...) {
        return false;
    }
    return true;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static std::atomic_uintptr_t s_nextToken{1};
    std::thread worker;
    if (!sysbase::StartThread(worker, [start, parameter] { start(parameter); })) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    worker.detach();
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
