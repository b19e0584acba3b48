// SPDX-License-Identifier: MIT
// Stream sockets named by a path (AF_UNIX), as the rendezvous uses them.
// Every descriptor is close-on-exec; every wait has a limit.
#pragma once

#include <cstddef>
#include <string>

namespace localsocket {

// A non-blocking listening socket bound at `path`, which only this user may
// connect to (mode 0600 from the start). -1 with errno on failure:
// EADDRINUSE when something is at the path, ENAMETOOLONG when the path does
// not fit a socket address.
int Listen(const std::string& path);

// The file at `path` is the one a listening socket bound (not a later
// file of the same name).
struct BoundName {
    unsigned long long device = 0, inode = 0;
};
bool NameOf(const std::string& path, BoundName* name);
bool SameName(const BoundName& a, const BoundName& b);

// A connection accepted on a listening socket, non-blocking; -1 when none
// waits (errno EAGAIN) or on failure.
int Accept(int listening);

// A blocking connection to the socket at `path`, established within
// `limitMs`; reads and writes on it give up after `limitMs` without
// progress. -1 when nobody answers in time.
int Connect(const std::string& path, int limitMs);

// The process at the other end runs as this process's user.
bool PeerIsThisUser(int fd);

// Reads one line with its '\n' from a blocking connection made by Connect,
// at most `longest` bytes; false when none came in time or it was longer.
bool ReadLine(int fd, std::string* line, size_t longest);

// Appends what one read of a blocking connection made by Connect brings, so
// that `got` holds at most `longest` bytes; false when nothing came in time,
// the peer closed, or `got` holds `longest` bytes already.
bool ReadMore(int fd, std::string* got, size_t longest);

} // namespace localsocket
