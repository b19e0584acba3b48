// SPDX-License-Identifier: MIT
// Calls on descriptors over write(2), send(2) and close(2).
#include "platform/base/descriptor.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace descriptors {

namespace {

template <typename Once> bool Everything(Once once, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = once(p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}

} // namespace

bool WriteAll(int fd, const void* data, size_t size) {
    return Everything([fd](const char* p, size_t n) { return write(fd, p, n); }, data, size);
}

bool SendAll(int fd, const void* data, size_t size) {
    return Everything([fd](const char* p, size_t n) { return send(fd, p, n, MSG_NOSIGNAL); }, data,
                      size);
}

void Release(int fd) {
    if (fd < 0)
        return;
    const int error = errno;
    close(fd);
    errno = error;
}

} // namespace descriptors
