// What a test library reads of the socket layer, and where it makes the
// layer's start fail (off unless it sets it).
#pragma once

#include <atomic>

namespace netpoints {

// While not 0, every WSAStartup fails with this error number.
extern std::atomic<int> g_failStartWith;

// WSAStartup calls not yet matched by WSACleanup.
int StartCount();

} // namespace netpoints
