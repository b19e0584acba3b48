// The points inside the socket layer that its test library (net_testing.h)
// reads and switches. Each is off until a test turns it on.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/net/socket_handle.h"

namespace netpoints {

// While not 0, every WSAStartup fails with this error number.
extern std::atomic<int> g_failStartWith;
// While not 0, every SO_RCVTIMEO waits this many milliseconds instead.
extern std::atomic<unsigned> g_receiveTimeout;
// While not 0, a connect bounded by TCP_MAXRT gives up after this many
// milliseconds instead.
extern std::atomic<unsigned> g_connectLimit;
// The next g_acceptFailures accept calls fail with errno g_acceptErrno.
extern std::atomic<int> g_acceptErrno;
extern std::atomic<int> g_acceptFailures;
// Called with each handle closesocket is about to close (null: none).
extern std::atomic<void (*)(SOCKET)> g_closeObserver;
// While set, the workers' kernel copies are refused.
extern std::atomic<bool> g_kernelCopyOff;
// While set, host names are looked up here instead of the host's resolver;
// it has the contract of sysnet::Resolve.
using Resolver = int (*)(const char* name, uint32_t* addresses, int max, int* error);
extern std::atomic<Resolver> g_resolver;

// WSAStartup calls not yet matched by WSACleanup.
int StartCount();

} // namespace netpoints
