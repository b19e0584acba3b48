// SPDX-License-Identifier: MIT
// descriptors::Release over close(2).
#include "platform/base/descriptor.h"

#include <cerrno>
#include <unistd.h>

namespace descriptors {

void Release(int fd) {
    if (fd < 0)
        return;
    const int error = errno;
    close(fd);
    errno = error;
}

} // namespace descriptors
