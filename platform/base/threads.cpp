// SPDX-License-Identifier: MIT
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
#include "platform/base/sys_base.h"

bool sysbase::host::StartThread(std::thread& thread, std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
    } catch (...) {
        return false;
    }
    return true;
}

namespace {

void* RunBody(void* argument) {
    auto* body = static_cast<std::function<void()>*>(argument);
    (*body)();
    delete body;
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
        // It cannot fail on attributes just made; bytes keeps the usual
        // default should it all the same.
        pthread_attr_getstacksize(&attributes, &bytes);
        pthread_attr_destroy(&attributes);
    }
    return bytes;
}

} // namespace

bool sysbase::host::StartDetachedThread(size_t stackSize, std::function<void()> body) {
    auto* held = new (std::nothrow) std::function<void()>(std::move(body));
    pthread_attr_t attributes;
    if (!held || pthread_attr_init(&attributes) != 0) {
        delete held;
        return false;
    }
    // A thread that is not detached would keep its stack for good once it ends.
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0) {
        pthread_attr_destroy(&attributes);
        delete held;
        return false;
    }
    bool ok = stackSize == 0 || pthread_attr_setstacksize(&attributes, StackBytes(stackSize)) == 0;
    pthread_t thread;
    int started = ok ? pthread_create(&thread, &attributes, RunBody, held) : EINVAL;
    if (started == EINVAL && stackSize != 0) {
        // The process's thread-local storage sits on every thread's stack
        // and leaves no room in one this small: the default stack then.
        if (pthread_attr_setstacksize(&attributes, DefaultStackBytes()) == 0)
            started = pthread_create(&thread, &attributes, RunBody, held);
    }
    pthread_attr_destroy(&attributes);
    if (started != 0)
        delete held;
    return started == 0;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static std::atomic_uintptr_t s_nextToken{1};
    if (!sysbase::StartDetachedThread(stackSize, [start, parameter] { start(parameter); })) {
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
