// Test points of the socket layer: a shorter receive timeout, accept
// failures on request, an observer of closes, kernel copies refused, and a
// resolver in the host's place. The test library sets them.
#include "platform/net/net_hooks.h"

#include "platform/net/net_points.h"

namespace netpoints {
std::atomic<unsigned> g_receiveTimeout{0};
std::atomic<unsigned> g_connectLimit{0};
std::atomic<int> g_acceptErrno{0};
std::atomic<int> g_acceptFailures{0};
std::atomic<void (*)(SOCKET)> g_closeObserver{nullptr};
std::atomic<bool> g_kernelCopyOff{false};
std::atomic<Resolver> g_resolver{nullptr};
} // namespace netpoints

namespace nethooks {

unsigned ReceiveTimeoutOverride() {
    return netpoints::g_receiveTimeout.load();
}

unsigned ConnectLimitOverride() {
    return netpoints::g_connectLimit.load();
}

int TakeAcceptFailure() {
    int left = netpoints::g_acceptFailures.load();
    while (left > 0)
        if (netpoints::g_acceptFailures.compare_exchange_weak(left, left - 1))
            return netpoints::g_acceptErrno.load();
    return 0;
}

void NoteClose(uintptr_t handle) {
    if (void (*observer)(SOCKET) = netpoints::g_closeObserver.load())
        observer((SOCKET)handle);
}

} // namespace nethooks
