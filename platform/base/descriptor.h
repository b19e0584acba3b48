// SPDX-License-Identifier: MIT
// Calls on descriptors that several services make alike: writing every
// byte, and closing one whose close has nothing to tell.
#pragma once

#include <cstddef>

namespace descriptors {

// Closes fd and keeps errno, so that a failure path can still report the
// error that made it give up. For a descriptor only read from, a socket, a
// directory, a lock, or one given up on a failure path: Linux releases the
// descriptor whatever close returns (after EINTR it is gone already, so it
// is never retried), and close's errors speak only of data written through
// it, which the writers that need it on storage make sure of with their own
// flush and check. A negative fd is left alone.
void Release(int fd);

// Writes every byte to a file or a pipe (write(2)), going on after a part
// written and after EINTR; false at the first failure, with errno set (EIO
// for a write that took nothing).
bool WriteAll(int fd, const void* data, size_t size);
// The same to a socket (send(2)), which never raises SIGPIPE: a peer that
// is gone is EPIPE. On a socket with a send timeout, EAGAIN is a send that
// made no progress within it.
bool SendAll(int fd, const void* data, size_t size);

} // namespace descriptors
