// SPDX-License-Identifier: MIT
#include "tests/platform/net/raw_socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// Sets a receive timeout on a plain descriptor, and closes one in a way that makes its peer see a
// reset.
bool SetReceiveTimeoutMs(int fd, int ms) {
    // 1500 ms becomes 1 s and 500000 us; 0 means no timeout.
    struct timeval limit = {ms / 1000, (ms % 1000) * 1000};
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

void ResetAndClose(int fd) {
    // Linger switched on with zero seconds makes close drop unsent data and send a reset.
    struct linger hard = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}
