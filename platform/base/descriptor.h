// SPDX-License-Identifier: MIT
// Closing a descriptor whose close has nothing to tell, for the services
// that hold descriptors.
#pragma once

namespace descriptors {

// Closes fd and keeps errno, so that a failure path can still report the
// error that made it give up. For a descriptor only read from, a socket, a
// directory, a lock, or one given up on a failure path: Linux releases the
// descriptor whatever close returns (after EINTR it is gone already, so it
// is never retried), and close's errors speak only of data written through
// it, which the writers that need it on storage make sure of with their own
// flush and check. A negative fd is left alone.
void Release(int fd);

} // namespace descriptors
