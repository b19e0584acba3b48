// Test points of the socket layer: a shorter receive timeout, accept
// failures on request, and an observer of closes.
#include "platform/net/net_hooks.h"

#include <atomic>

#include "platform/net/net_testing.h"

namespace {
std::atomic<unsigned> s_receiveTimeout{0};
std::atomic<int> s_acceptErrno{0};
std::atomic<int> s_acceptFailures{0};
std::atomic<void (*)(SOCKET)> s_closeObserver{nullptr};
} // namespace

void SetReceiveTimeoutOverride(unsigned milliseconds) {
    s_receiveTimeout = milliseconds;
}

void FailNextAccepts(int errnoValue, int count) {
    s_acceptErrno = errnoValue;
    s_acceptFailures = count;
}

int PendingAcceptFailures() {
    return s_acceptFailures.load();
}

void SetCloseSocketObserver(void (*observer)(SOCKET)) {
    s_closeObserver = observer;
}

namespace nethooks {

unsigned ReceiveTimeoutOverride() {
    return s_receiveTimeout.load();
}

int TakeAcceptFailure() {
    int left = s_acceptFailures.load();
    while (left > 0)
        if (s_acceptFailures.compare_exchange_weak(left, left - 1))
            return s_acceptErrno.load();
    return 0;
}

void NoteClose(uintptr_t handle) {
    if (void (*observer)(SOCKET) = s_closeObserver.load())
        observer((SOCKET)handle);
}

} // namespace nethooks
