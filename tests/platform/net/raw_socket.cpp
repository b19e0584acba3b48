// SPDX-License-Identifier: MIT
#include "tests/platform/net/raw_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// Sets and reads options on bare descriptors with the system's own calls; both readers share one
// helper that turns a failed call into -1.
bool SetReceiveTimeoutMs(int fd, int ms) {
    // 2500 ms splits into 2 s and 500000 us; 0 means no limit.
    struct timeval limit = {ms / 1000, (ms % 1000) * 1000};
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

void ResetAndClose(int fd) {
    // Lingering for zero seconds makes the close send a reset, so it must be set first.
    struct linger hard = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

namespace {

int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

} // namespace

int ReadLowWater(int fd) {
    return IntOption(fd, SOL_SOCKET, SO_RCVLOWAT);
}

// A failed query, -1, counts as not corked.
bool Corked(int fd) {
    return IntOption(fd, IPPROTO_TCP, TCP_CORK) > 0;
}
