// SPDX-License-Identifier: MIT
// Start-up and clean-up of the socket layer, and its per-thread error.
#include <atomic>
#include <cstring>

#include "platform/net/socket_handles.h"
#include "platform/net/sys_net.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

namespace {
// Keeps the latest Winsock error per thread, so that one thread's failure does not overwrite
// another's, and counts successful start-ups across the process. Each clean-up has to match one of
// them.
thread_local int t_wsaError = 0;
std::atomic<int> s_starts{0};
} // namespace

void WsaSetError(int error) {
    t_wsaError = error;
}

int WSAGetLastError() {
    return t_wsaError;
}

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    BYTE major = (BYTE)(versionRequested & 0xff);
    BYTE minor = (BYTE)(versionRequested >> 8);
    // The major version sits in the low byte: 0x0101 is 1.1, the lowest accepted, and 1.0 is
    // refused.
    if (major < 1 || (major == 1 && minor < 1)) {
        WsaSetError(WSAVERNOTSUPPORTED);
        return WSAVERNOTSUPPORTED;
    }
    if (!data) {
        WsaSetError(WSAEFAULT);
        return WSAEFAULT;
    }
    if (int error = sysnet::Startup()) {
        WsaSetError(error);
        return error;
    }
    std::memset(data, 0, sizeof *data);
    // Requests above 2.2 are answered with 2.2; a lower one such as 2.0 is echoed.
    data->wVersion = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "TCP/IP over the host's sockets");
    std::strcpy(data->szSystemStatus, "Running");
    ++s_starts;
    return 0;
}

int WSACleanup() {
    int starts = s_starts.load();
    // A failed exchange reloads starts, so racing clean-ups cannot take the count below zero. On
    // success starts keeps the value before the decrement.
    while (starts > 0 && !s_starts.compare_exchange_weak(starts, starts - 1)) {
    }
    if (starts <= 0) {
        WsaSetError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    sysnet::Cleanup();
    return 0;
}
