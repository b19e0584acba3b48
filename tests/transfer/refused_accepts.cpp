// SPDX-License-Identifier: MIT
// The accept4 wrapper behind refused_accepts.h.
#include "tests/transfer/refused_accepts.h"

#include <atomic>
#include <cerrno>
#include <sys/socket.h>

// Passes each wrapped call to the real accept4 and returns its result unchanged, keeping a
// process-wide tally that is never reset.
extern "C" int __real_accept4(int fd, sockaddr* address, socklen_t* length, int flags);

namespace {
std::atomic<int> s_refused{0};
} // namespace

int AcceptsRefusedForWantOfDescriptors() {
    return s_refused.load();
}

extern "C" int __wrap_accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
    int result = __real_accept4(fd, address, length, flags);
    // errno means something only after a failure; ENFILE, the system-wide limit, is not counted.
    if (result < 0 && errno == EMFILE)
        ++s_refused;
    return result;
}
