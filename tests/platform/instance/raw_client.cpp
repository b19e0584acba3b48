// SPDX-License-Identifier: MIT
#include "tests/platform/instance/raw_client.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/peer.h"

// Wraps one blocking Unix stream socket whose descriptor is the only state, with -1 standing for
// no connection. ConnectOnly makes the descriptor, and the other methods test it first, so calls
// after a failed connect or after Close report failure instead of touching a descriptor. Request
// chains Send and ReadLine; OpenDescriptors stands apart and counts for the whole process.
RawClient::RawClient(const std::string& address) : fd_(ConnectOnly(address)) {}

RawClient::~RawClient() {
    Close();
}

void RawClient::Close() {
    if (fd_ >= 0)
        close(fd_);
    // Makes a second Close, such as the destructor's, do nothing; the number may by then belong to
    // another descriptor.
    fd_ = -1;
}

int RawClient::ConnectOnly(const std::string& address) {
    sockaddr_un name = {};
    name.sun_family = AF_UNIX;
    // An address that fills sun_path is refused too, which leaves a zero byte after the copy.
    if (address.size() >= sizeof name.sun_path)
        return -1;
    std::memcpy(name.sun_path, address.data(), address.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connect, so that waiting on a full queue is limited as well.
    timeval limit = {10, 0};
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&name), sizeof name) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

bool RawClient::Send(const std::string& bytes) {
    return fd_ >= 0 && peer::SendAll(fd_, bytes);
}

size_t RawClient::SendWithoutEnd(size_t most) {
    const std::string chunk(64 * 1024, 'x');
    size_t sent = 0;
    ssize_t n = 0;
    while (fd_ >= 0 && sent < most && (n = send(fd_, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0)
        sent += (size_t)n;
    // A timeout fails with another errno and so yields `most`, as does having no connection.
    return n < 0 && (errno == EPIPE || errno == ECONNRESET) ? sent : most;
}

std::string RawClient::ReadLine() {
    std::string line;
    char c;
    // Reading single bytes leaves whatever follows the '\n' in the socket for the next call.
    while (fd_ >= 0 && line.find('\n') == std::string::npos && read(fd_, &c, 1) == 1)
        line += c;
    return line;
}

std::string RawClient::ReadUntilClosed() {
    std::string all;
    char chunk[4096];
    for (;;) {
        ssize_t n = fd_ >= 0 ? read(fd_, chunk, sizeof chunk) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return all;
        if (n < 0)
            return all + "(no close)";
        all.append(chunk, (size_t)n);
    }
}

std::string RawClient::Request(const std::string& line) {
    return Send(line) ? ReadLine() : "(not sent)";
}

bool RawClient::Readable() const {
    pollfd ready = {fd_, POLLIN, 0};
    // A zero timeout returns at once, and a hangup counts although only POLLIN is asked for.
    return fd_ >= 0 && poll(&ready, 1, 0) == 1;
}

size_t RawClient::Unread() const {
    int queued = 0;
    return fd_ >= 0 && ioctl(fd_, SIOCOUTQ, &queued) == 0 ? (size_t)queued : SIZE_MAX;
}

size_t OpenDescriptors() {
    std::error_code error;
    size_t count = 0;
    // The iterator's own descriptor is counted too, so compare only one result with another.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}
