// SPDX-License-Identifier: MIT
// POSIX sockets for the Winsock layer. Only this file and the resolver see the
// system's socket headers.
#include "platform/net/sys_net.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/base/descriptor.h"

namespace sysnet {

namespace {

// Runs IPv4 TCP calls on plain descriptors and turns failures into Winsock numbers. Most calls
// make one system call and pass a failure to Fail, which translates errno through
// WsaErrorFromErrno. Connect hands an unfinished attempt to FinishConnect, which waits in poll and
// then asks the socket for the outcome. Recv and SendAll loop over interrupted calls, and SendAll
// also over partial sends. Nothing is remembered here between calls; the descriptor and its
// options hold the state.
sockaddr_in ToSockaddr(Endpoint e) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = e.port;
    a.sin_addr.s_addr = e.address;
    return a;
}

// Reads errno, so it must come straight after the failing call; another system call in between
// could replace the reason.
int Fail(int* error) {
    *error = WsaErrorFromErrno(errno);
    return -1;
}

// Waits for a connect under way to finish and takes its result: a blocking
// one that a signal interrupted, or one started without blocking. limitMs 0
// waits as long as the system tries.
int FinishConnect(int fd, unsigned limitMs, int* error) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so interrupted polls do not extend the limit. The clock is steady, so a change
    // of the system time does not move it. With limitMs 0 it is not consulted.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int wait = -1;
        if (limitMs != 0) {
            // With a limit of 500 ms and a signal after 200 ms, the next poll gets about 300. The
            // cast rounds down, so less than one whole millisecond left counts as timed out.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                *error = 10060; // timed out
                return -1;
            }
            wait = (int)left.count();
        }
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(error);
        if (n == 0)
            continue; // the deadline is checked above
        // poll also reports a failed connect as ready, so readiness alone does not mean connected;
        // SO_ERROR holds the outcome, 0 for success.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) < 0)
            return Fail(error);
        if (soError != 0) {
            *error = WsaErrorFromErrno(soError);
            return -1;
        }
        return 0;
    }
}

} // namespace

int host::TcpSocket(int* error) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? Fail(error) : fd;
}

int Bind(int fd, Endpoint local, int* error) {
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
        return Fail(error);
    sockaddr_in a = ToSockaddr(local);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ? Fail(error) : 0;
}

int Listen(int fd, int backlog, int* error) {
    return ::listen(fd, backlog) < 0 ? Fail(error) : 0;
}

int host::Accept(int fd, Endpoint* peer, int* error) {
    sockaddr_in a;
    socklen_t len = sizeof a;
    int c;
    // A receive time limit on the listener, there for the connections it
    // passes on, also ends the wait of an accept: the wait goes on, as an
    // accept has no time limit. (The layer's listeners all block.)
    do {
        len = sizeof a;
        c = ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
    } while (c < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    if (c < 0)
        return Fail(error);
    if (peer) {
        peer->address = a.sin_addr.s_addr;
        peer->port = a.sin_port;
    }
    return c;
}

int host::Connect(int fd, Endpoint remote, unsigned limitMs, int* error) {
    sockaddr_in a = ToSockaddr(remote);
    if (limitMs == 0) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return 0;
        if (errno == EINTR)
            return FinishConnect(fd, 0, error);
        return Fail(error);
    }
    // A bounded connect runs without blocking and waits for its answer in
    // poll; the socket blocks again afterwards.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return Fail(error);
    int result = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno == EINPROGRESS || errno == EINTR)
            result = FinishConnect(fd, limitMs, error);
        else
            result = Fail(error);
    }
    // Left without blocking, every later read and write would fail at once.
    if (fcntl(fd, F_SETFL, flags) < 0 && result == 0)
        result = Fail(error);
    return result;
}

int ShutdownSend(int fd, int* error) {
    // The end of the stream goes out at once, and a corked tail with it.
    return ::shutdown(fd, SHUT_WR) < 0 ? Fail(error) : 0;
}

int SendQueue(int fd, long* unacknowledged, long* unsent, int* error) {
    int waiting = 0, queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &waiting) < 0 || ::ioctl(fd, SIOCOUTQNSD, &queued) < 0)
        return Fail(error);
    *unacknowledged = waiting;
    *unsent = queued;
    return 0;
}

int SetCork(int fd, bool on, int* error) {
    int value = on ? 1 : 0;
    return setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value) < 0 ? Fail(error) : 0;
}

long host::Recv(int fd, void* buffer, size_t length, int* error) {
    for (;;) {
        ssize_t n = ::recv(fd, buffer, length, 0);
        if (n >= 0)
            return (long)n;
        // The socket blocks: only a receive timeout ends a read this way.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            *error = 10060;
            return -1;
        }
        if (errno != EINTR)
            return Fail(error);
    }
}

int SetKeepAlive(int fd, bool on, int* error) {
    int value = on ? 1 : 0;
    return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value) < 0 ? Fail(error) : 0;
}

int SetAcceptWithData(int fd, unsigned seconds, int* error) {
    int value = seconds > INT32_MAX ? INT32_MAX : (int)seconds;
    return setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &value, sizeof value) < 0 ? Fail(error)
                                                                                   : 0;
}

int PeerName(int fd, Endpoint* peer, int* error) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length) < 0)
        return Fail(error);
    if (a.sin_family != AF_INET) {
        *error = 10047; // WSAEAFNOSUPPORT
        return -1;
    }
    peer->address = a.sin_addr.s_addr;
    peer->port = a.sin_port;
    return 0;
}

int SetResetOnClose(int fd, bool resets, int* error) {
    struct linger value = {resets ? 1 : 0, 0};
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) < 0 ? Fail(error) : 0;
}

int SetKeepAliveTiming(int fd, KeepAliveTiming which, unsigned value, int* error) {
    int option = which == KeepAliveTiming::Idle       ? TCP_KEEPIDLE
                 : which == KeepAliveTiming::Interval ? TCP_KEEPINTVL
                                                      : TCP_KEEPCNT;
    int v = (int)value;
    return setsockopt(fd, IPPROTO_TCP, option, &v, sizeof v) < 0 ? Fail(error) : 0;
}

int host::SetReceiveTimeout(int fd, unsigned milliseconds, int* error) {
    timeval t;
    // 1500 ms becomes 1 s and 500000 microseconds; the split keeps tv_usec below 1000000, as the
    // kernel requires. 0 gives a zero timeval, which turns the timeout off.
    t.tv_sec = (time_t)(milliseconds / 1000);
    t.tv_usec = (suseconds_t)((milliseconds % 1000) * 1000);
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) < 0 ? Fail(error) : 0;
}

int SendAll(int fd, const void* buffer, size_t length, int* error) {
    return descriptors::SendAll(fd, buffer, length) ? 0 : Fail(error);
}

namespace {

bool ResetsOnClose(int fd) {
    struct linger value = {};
    socklen_t length = sizeof value;
    return getsockopt(fd, SOL_SOCKET, SO_LINGER, &value, &length) == 0 && value.l_onoff &&
           value.l_linger == 0;
}

} // namespace

int SetReadLowWater(int fd, int bytes, int* error) {
    return setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) < 0 ? Fail(error) : 0;
}

int SegmentSize(int fd) {
    int segment = 0;
    socklen_t length = sizeof segment;
    if (getsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, &length) != 0 || segment <= 0)
        return 536;
    return segment;
}

int ReceiveBufferSize(int fd) {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0 && bytes > 0 ? bytes : 0;
}

bool WaitReadable(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0)
        return true;
    // An interrupted wait is as good as a short one: the read after it
    // blocks as long as it must.
    p.revents = 0;
    ::poll(&p, 1, milliseconds);
    return false;
}

void host::Shutdown(int fd) {
    // Ending the sending side would tell the peer of an orderly end before
    // the close resets the connection; ending the reading side wakes a read
    // (and an accept) all the same. Its failure (a socket with no
    // connection) leaves nothing to do: the close that follows releases the
    // socket all the same.
    ::shutdown(fd, ResetsOnClose(fd) ? SHUT_RD : SHUT_RDWR);
}

void host::Close(int fd) {
    descriptors::Release(fd);
}

int host::Startup() {
    return 0;
}

void host::Cleanup() {}

int WsaErrorFromErrno(int e) {
    switch (e) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    // EWOULDBLOCK has the same value on Linux, so a case of its own would not compile. Recv deals
    // with EAGAIN before it gets here, because there it means a timeout, 10060, and not 10035.
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
    case ENONET:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
    case EPROTO:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
    case ENOSR:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case EPIPE:
    case ESHUTDOWN:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        // An errno without a case gets the same number as EINVAL, so callers still see a nonzero
        // error.
        return 10022;
    }
}

} // namespace sysnet
