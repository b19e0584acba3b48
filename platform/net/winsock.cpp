// SPDX-License-Identifier: MIT
// The Winsock calls over the handle table and the POSIX side.
#include "platform/net/winsock.h"

#include <cstring>

#include "platform/net/socket_call.h"
#include "platform/net/socket_handles.h"
#include "platform/net/sys_net.h"
#include "platform/net/wsa_error.h"

namespace {

using sockcall::Fail;
using sockcall::Pinned;

// Turns a caller's sockaddr into the endpoint that the POSIX side takes. It returns false for a
// null name, a short length or a family other than AF_INET, and bind and connect report all three
// as WSAEFAULT. The cast of sizeof to int keeps the comparison signed: a length of -1 would
// otherwise convert to a huge unsigned number and pass.
bool ReadEndpoint(const sockaddr* name, int nameLength, sysnet::Endpoint* e) {
    if (!name || nameLength < (int)sizeof(sockaddr_in))
        return false;
    sockaddr_in a;
    std::memcpy(&a, name, sizeof a);
    if (a.sin_family != AF_INET)
        return false;
    // Both fields are in network byte order on either side, so neither is swapped.
    e->address = a.sin_addr.s_addr;
    e->port = a.sin_port;
    return true;
}

} // namespace

// Accepts only IPv4 TCP, with the protocol either named or left 0, then asks for a descriptor and
// enters it in the handle table. The caller gets the table's handle, never the descriptor itself.
SOCKET socket(int af, int type, int protocol) {
    if (af != AF_INET) {
        Fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
        Fail(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    int error = 0;
    int fd = sysnet::TcpSocket(&error);
    if (fd < 0) {
        Fail(error);
        return INVALID_SOCKET;
    }
    SOCKET s = sockhandles::Add(fd);
    // Handles are never 0, so 0 from the table means that it gave none.
    if (s == 0) {
        Fail(WSAENOBUFS);
        return INVALID_SOCKET;
    }
    return s;
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
    sysnet::Endpoint local;
    // The address is checked before the handle, so a call wrong in both reports WSAEFAULT.
    if (!ReadEndpoint(name, nameLength, &local))
        return Fail(WSAEFAULT);
    Pinned pin(s);
    if (pin.fd() < 0)
        return Fail(WSAENOTSOCK);
    int error = 0;
    return sysnet::Bind(pin.fd(), local, &error) < 0 ? Fail(error) : 0;
}

int listen(SOCKET s, int backlog) {
    Pinned pin(s);
    if (pin.fd() < 0)
        return Fail(WSAENOTSOCK);
    int error = 0;
    return sysnet::Listen(pin.fd(), backlog, &error) < 0 ? Fail(error) : 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
    // Checked before a connection is taken: failing afterwards would cost the caller a connection
    // already off the queue. With a null address the length is not looked at.
    if (address && (!addressLength || *addressLength < (int)sizeof(sockaddr_in))) {
        Fail(WSAEFAULT);
        return INVALID_SOCKET;
    }
    sysnet::Endpoint peer{};
    int error = 0;
    int fd;
    {
        // The pin covers only the wait; the block ends it before the handle table is asked about s
        // or given the new descriptor.
        Pinned pin(s);
        if (pin.fd() < 0) {
            Fail(WSAENOTSOCK);
            return INVALID_SOCKET;
        }
        fd = sysnet::Accept(pin.fd(), &peer, &error);
    }
    if (fd < 0) {
        // Closing the listener is what woke the call if s is closed by now, so WSAEINTR replaces
        // the system's error.
        Fail(sockhandles::IsClosed(s) ? WSAEINTR : error);
        return INVALID_SOCKET;
    }
    SOCKET c = sockhandles::Add(fd);
    if (c == 0) {
        Fail(WSAENOBUFS);
        return INVALID_SOCKET;
    }
    if (address) {
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_port = peer.port;
        a.sin_addr.s_addr = peer.address;
        std::memcpy(address, &a, sizeof a);
        *addressLength = sizeof a;
    }
    return c;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
    sysnet::Endpoint remote;
    if (!ReadEndpoint(name, nameLength, &remote))
        return Fail(WSAEFAULT);
    int error = 0;
    int result;
    {
        Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        // The limit set through TCP_MAXRT is read here, once, so it must be set before connect is
        // called.
        result = sysnet::Connect(pin.fd(), remote, sockhandles::ConnectLimit(s), &error);
    }
    // A connect that a close woke is broken off, whatever the system reports.
    if (sockhandles::IsClosed(s))
        return Fail(WSAEINTR);
    return result < 0 ? Fail(error) : 0;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    if (flags != 0)
        return Fail(WSAEOPNOTSUPP);
    // Rules out a negative length before the cast to size_t, which would make it enormous. A null
    // buffer passes only with length 0.
    if (length < 0 || (length > 0 && !buffer))
        return Fail(WSAEFAULT);
    int error = 0;
    long n;
    {
        Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        n = sysnet::Recv(pin.fd(), buffer, (size_t)length, &error);
    }
    // After a shutdown a blocked read sees an end of stream; Stop is no end.
    if (n <= 0 && sockhandles::IsClosed(s))
        return Fail(WSAEINTR);
    // Bytes that arrived are returned even if the socket has been closed since. The count fits an
    // int because it is at most length.
    return n < 0 ? Fail(error) : (int)n;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    if (flags != 0)
        return Fail(WSAEOPNOTSUPP);
    if (length < 0 || (length > 0 && !buffer))
        return Fail(WSAEFAULT);
    int error = 0;
    int result;
    {
        Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        // SendAll sends all or fails, so success can return length as it stands. A failure does
        // not tell how many bytes had already gone out.
        result = sysnet::SendAll(pin.fd(), buffer, (size_t)length, &error);
    }
    if (result < 0)
        return Fail(sockhandles::IsClosed(s) ? WSAEINTR : error);
    return length;
}

// Works in three steps: TCP_MAXRT is kept in the handle table, SO_LINGER has a value type of its
// own, and the remaining options share one DWORD path.
int setsockopt(SOCKET s, int level, int optionName, const char* optionValue, int optionLength) {
    if (level == IPPROTO_TCP && optionName == TCP_MAXRT) {
        if (!optionValue || optionLength < (int)sizeof(DWORD))
            return Fail(WSAEFAULT);
        DWORD seconds;
        std::memcpy(&seconds, optionValue, sizeof seconds);
        // Keeps the product in milliseconds within 32 bits: 4294967 seconds gives 4294967000,
        // which fits, while 4294968 would wrap round to a limit of 704 ms.
        if (seconds > 0xFFFFFFFFu / 1000)
            return Fail(WSAEINVAL);
        return sockhandles::SetConnectLimit(s, seconds * 1000) ? 0 : Fail(WSAENOTSOCK);
    }
    if (level == SOL_SOCKET && optionName == SO_LINGER) {
        if (!optionValue || optionLength < (int)sizeof(linger))
            return Fail(WSAEFAULT);
        linger value;
        std::memcpy(&value, optionValue, sizeof value);
        // Only the two uses the program has: a reset, or an orderly close.
        if (value.l_onoff && value.l_linger != 0)
            return Fail(WSAEINVAL);
        Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        int error = 0;
        return sysnet::SetResetOnClose(pin.fd(), value.l_onoff != 0, &error) < 0 ? Fail(error) : 0;
    }
    // An option number means something only together with its level, so the two are matched as a
    // pair.
    const bool socketLevel =
        level == SOL_SOCKET && (optionName == SO_KEEPALIVE || optionName == SO_RCVTIMEO);
    const bool tcpLevel =
        level == IPPROTO_TCP && (optionName == TCP_KEEPALIVE || optionName == TCP_KEEPINTVL ||
                                 optionName == TCP_KEEPCNT || optionName == TCP_DEFER_ACCEPT);
    if (!socketLevel && !tcpLevel)
        return Fail(WSAENOPROTOOPT);
    if (!optionValue || optionLength < (int)sizeof(DWORD))
        return Fail(WSAEFAULT);
    DWORD value;
    std::memcpy(&value, optionValue, sizeof value);
    Pinned pin(s);
    if (pin.fd() < 0)
        return Fail(WSAENOTSOCK);
    int error = 0;
    int result;
    if (tcpLevel && optionName == TCP_DEFER_ACCEPT) {
        result = sysnet::SetAcceptWithData(pin.fd(), value, &error);
    } else if (tcpLevel) {
        // Count is whatever remains of the options tcpLevel admits. A new option added there needs
        // a branch of its own, or its value would be set as the probe count.
        sysnet::KeepAliveTiming which = optionName == TCP_KEEPALIVE ? sysnet::KeepAliveTiming::Idle
                                        : optionName == TCP_KEEPINTVL
                                            ? sysnet::KeepAliveTiming::Interval
                                            : sysnet::KeepAliveTiming::Count;
        result = sysnet::SetKeepAliveTiming(pin.fd(), which, value, &error);
    } else if (optionName == SO_KEEPALIVE) {
        result = sysnet::SetKeepAlive(pin.fd(), value != 0, &error);
    } else {
        // Only SO_RCVTIMEO is left here; its value is already in milliseconds and passes
        // unchanged.
        result = sysnet::SetReceiveTimeout(pin.fd(), value, &error);
    }
    return result < 0 ? Fail(error) : 0;
}

// On failure neither the name nor its length is written.
int getpeername(SOCKET s, sockaddr* name, int* nameLength) {
    if (!name || !nameLength || *nameLength < (int)sizeof(sockaddr_in))
        return Fail(WSAEFAULT);
    sysnet::Endpoint peer{};
    int error = 0;
    {
        Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        if (sysnet::PeerName(pin.fd(), &peer, &error) < 0)
            return Fail(error);
    }
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = peer.port;
    a.sin_addr.s_addr = peer.address;
    std::memcpy(name, &a, sizeof a);
    *nameLength = sizeof a;
    return 0;
}

int shutdown(SOCKET s, int how) {
    if (how != SD_SEND && how != SD_RECEIVE && how != SD_BOTH)
        return Fail(WSAEINVAL);
    Pinned pin(s);
    if (pin.fd() < 0)
        return Fail(WSAENOTSOCK);
    int error = 0;
    if (how == SD_SEND)
        return sysnet::ShutdownSend(pin.fd(), &error) < 0 ? Fail(error) : 0;
    // Reading ends too: what the program asks of a shutdown that is not a
    // sender's end is to wake the calls on the socket.
    sysnet::Shutdown(pin.fd());
    return 0;
}

int WSAGetSendQueue(SOCKET s, DWORD* unacknowledged, DWORD* unsent) {
    if (!unacknowledged || !unsent)
        return Fail(WSAEFAULT);
    Pinned pin(s);
    if (pin.fd() < 0)
        return Fail(WSAENOTSOCK);
    int error = 0;
    long waiting = 0, queued = 0;
    // The counts go into locals first, so the caller's variables keep their values when the query
    // fails.
    if (sysnet::SendQueue(pin.fd(), &waiting, &queued, &error) < 0)
        return Fail(error);
    *unacknowledged = (DWORD)waiting;
    *unsent = (DWORD)queued;
    return 0;
}

// The table decides whether s was still open, so a second close of the same handle gets
// WSAENOTSOCK.
int closesocket(SOCKET s) {
    return sockhandles::Close(s) ? 0 : Fail(WSAENOTSOCK);
}
