// SPDX-License-Identifier: MIT
// Scripted peers on the host's sockets.
#include "tests/support/peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace peer {

namespace {
sockaddr_in Loopback(int port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
} // namespace

int Connect(int port, int timeoutMs) {
    return ConnectFrom(1, port, timeoutMs);
}

// Retries until a listener answers. The deadline is checked only after a failed attempt, so a
// timeout of 0 still makes one try.
int ConnectFrom(int loopbackHost, int port, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        int on = 1;
        // Without this, Nagle's algorithm could hold back a small piece and merge it with the
        // next, defeating the separate reads SendPieces aims for.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (loopbackHost != 1) {
            sockaddr_in from = Loopback(0);
            from.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + (uint32_t)loopbackHost);
            if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
                close(fd);
                return -1;
            }
        }
        sockaddr_in a = Loopback(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return fd;
        // A socket whose connect failed cannot portably be used again, so each attempt starts with
        // a fresh one.
        close(fd);
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Makes a single attempt, unlike the overload that takes a host number: the server must already be
// listening.
int ConnectFrom(const char* source, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    from.sin_family = AF_INET;
    sockaddr_in to = Loopback(port);
    // The order matters: inet_pton fills in the address that bind then uses, and the source must
    // be bound before connect.
    if (inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

End EndOf(int fd, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        // Recomputed on each round so that a peer that keeps sending cannot stretch the wait
        // beyond timeoutMs.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // Clamped at 0 because a negative timeout would make poll wait forever. With timeoutMs 0
        // this looks only at what is there now, which lets a caller sweep many connections.
        if (poll(&p, 1, left.count() > 0 ? (int)left.count() : 0) == 0)
            return End::Open;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return End::Closed;
        // Only ECONNRESET counts as a reset; other receive errors are reported as Closed.
        if (n < 0)
            return errno == ECONNRESET ? End::Reset : End::Closed;
    }
}

bool EndSending(int fd) {
    return shutdown(fd, SHUT_WR) == 0;
}

bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so done marks where the next call goes on.
        // MSG_NOSIGNAL turns writing to a closed connection into an error instead of a SIGPIPE
        // that would end the test process.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

bool SendPieces(int fd, const std::vector<std::string>& pieces, int pauseMs) {
    for (const std::string& piece : pieces) {
        if (!SendAll(fd, piece))
            return false;
        // The pause follows the last piece too, so whatever the caller sends next is also kept
        // apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// An empty result stands for the end of the stream and for an error alike.
std::string ReadSome(int fd, size_t max) {
    std::string out(max, '\0');
    ssize_t n;
    do
        n = recv(fd, out.data(), max, 0);
    while (n < 0 && errno == EINTR);
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

int64_t CountAll(int fd) {
    // On the heap: a megabyte of thread-local storage would be part of every
    // thread's stack, more than a receive worker's whole stack.
    std::vector<char> buffer(1 << 20);
    int64_t total = 0;
    for (;;) {
        ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A broken connection ends the count just as an orderly close does; the total so far is
        // returned in both cases.
        if (n <= 0)
            return total;
        total += n;
    }
}

std::string ReadAll(int fd) {
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return out;
        out.append(buffer, (size_t)n);
    }
}

void Reset(int fd) {
    // Lingering switched on with a time of 0 makes close drop unsent data and send RST instead of
    // FIN.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

bool ClosedByOtherEnd(int fd) {
    char byte;
    // Unread bytes hide an orderly end queued behind them: the peek then returns 1 and the
    // connection counts as open until they are read.
    ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void Close(int fd) {
    if (fd >= 0)
        close(fd);
}

Listener::Listener(int port, int receiveBuffer, int backlog) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    int on = 1;
    // Lets bind succeed while connections of an earlier listener on this port are still in
    // TIME_WAIT.
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before listen because accepted sockets inherit the size from the listening one.
    if (receiveBuffer > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a = Loopback(port);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(m_fd, backlog) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

Listener::~Listener() {
    if (m_fd >= 0)
        close(m_fd);
}

int Listener::Accept(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    // poll ignores a negative descriptor, so after a failed constructor this waits out timeoutMs
    // and returns -1.
    if (poll(&p, 1, timeoutMs) <= 0)
        return -1;
    return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

namespace {

// This process's end of a connection whose other end is fd.
int OtherEnd(int fd) {
    // Over loopback the local address of fd is the peer address of the socket at the other end, so
    // that match identifies it.
    sockaddr_in mine = {};
    socklen_t length = sizeof mine;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &length) != 0)
        return -1;
    DIR* all = opendir("/proc/self/fd");
    if (!all)
        return -1;
    int found = -1;
    while (dirent* entry = readdir(all)) {
        int candidate = std::atoi(entry->d_name);
        sockaddr_in peer = {};
        length = sizeof peer;
        // Skips fd itself and the descriptor of the listing. For files and unconnected sockets
        // getpeername fails, which rules them out.
        if (candidate != fd && candidate != dirfd(all) &&
            getpeername(candidate, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && peer.sin_port == mine.sin_port &&
            peer.sin_addr.s_addr == mine.sin_addr.s_addr) {
            found = candidate;
            break;
        }
    }
    closedir(all);
    return found;
}

int Option(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

} // namespace

// The server must have accepted the connection already, since one still queued has no descriptor
// to find. The descriptor found stays the server's and is not closed here.
Probes ServerEndProbes(int fd) {
    Probes probes;
    int end = OtherEnd(fd);
    if (end < 0)
        return probes;
    probes.on = Option(end, SOL_SOCKET, SO_KEEPALIVE);
    probes.idleSeconds = Option(end, IPPROTO_TCP, TCP_KEEPIDLE);
    probes.intervalSeconds = Option(end, IPPROTO_TCP, TCP_KEEPINTVL);
    probes.count = Option(end, IPPROTO_TCP, TCP_KEEPCNT);
    return probes;
}

} // namespace peer

// Header("a.txt", 5) gives "Filename:a.txt\nFile-size:5\n\n". The size is only announced, so a
// test may send fewer bytes than it says.
std::string Header(const std::string& name, int64_t size) {
    return "Filename:" + name + "\nFile-size:" + std::to_string(size) + "\n\n";
}
