// SPDX-License-Identifier: MIT
// Stream sockets named by a path (see internal/local_socket.h).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/instance/internal/local_socket.h"

namespace localsocket {

namespace {

bool AddressFor(const std::string& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    // Room for the terminating NUL; an empty path would be an abstract name.
    if (path.empty() || path.size() >= sizeof address->sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

} // namespace

int Listen(const std::string& path) {
    sockaddr_un address;
    if (!AddressFor(path, &address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Linux gives the name bind makes the socket's own mode (less the umask):
    // the file is the user's alone from the moment it exists, with no window
    // in which another user could connect, and no process-wide umask change.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        descriptors::Release(fd);
        return -1;
    }
    if (listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        descriptors::Release(fd);
        // The name just bound; left behind, the next publisher replaces it.
        unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

bool NameOf(const std::string& path, BoundName* name) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    name->device = info.st_dev;
    name->inode = info.st_ino;
    return true;
}

bool SameName(const BoundName& a, const BoundName& b) {
    return a.device == b.device && a.inode == b.inode;
}

int Accept(int listening) {
    int fd;
    do {
        fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int Connect(const std::string& path, int limitMs) {
    sockaddr_un address;
    if (!AddressFor(path, &address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A blocking connect to a listener whose queue is full waits for room
    // as long as the send limit allows; the same limits then bound every
    // read and write.
    timeval limit = {limitMs / 1000, (limitMs % 1000) * 1000};
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
        descriptors::Release(fd);
        return -1;
    }
    int connected;
    do {
        connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        descriptors::Release(fd);
        return -1;
    }
    return fd;
}

bool PeerIsThisUser(int fd) {
    ucred peer = {};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == getuid();
}

bool ReadLine(int fd, std::string* line, size_t longest) {
    line->clear();
    char chunk[256];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // closed, or nothing within the limit
        line->append(chunk, (size_t)got);
        size_t end = line->find('\n');
        if (end != std::string::npos) {
            line->resize(end + 1);
            return line->size() <= longest;
        }
        if (line->size() >= longest)
            return false;
    }
}

bool ReadMore(int fd, std::string* got, size_t longest) {
    if (got->size() >= longest)
        return false;
    char chunk[256];
    const size_t room = std::min(sizeof chunk, longest - got->size());
    for (;;) {
        ssize_t taken = recv(fd, chunk, room, 0);
        if (taken < 0 && errno == EINTR)
            continue;
        if (taken <= 0)
            return false; // closed, or nothing within the limit
        got->append(chunk, (size_t)taken);
        return true;
    }
}

} // namespace localsocket
