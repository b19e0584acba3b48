// SPDX-License-Identifier: MIT
// The socket layer: handles, closing from another thread, error numbers,
// address parsing and name lookup.
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/net/winsock.h"
#include "platform/testing.h"
#include "tests/platform/net/blocked_call.h"
#include "tests/support/peer.h"
#include "tests/support/sleeping_threads.h"
#include "tests/support/test_support.h"

namespace {

// Drives the Winsock-style layer over real loopback TCP connections and checks results together
// with the error number each failure leaves. The connection tests build on Listen, Connect and
// Pair, which share one fixed port, so a test must close its listener before the next one binds,
// and two runs cannot share a network namespace at once. Some tests also expect OpenSocketCount to
// be zero, so a socket left open by an earlier test shows up there. Tests that close a socket
// under a sleeping call leave the threading to CloseUnder and look only at what it returns.
constexpr int kPort = 29041;

// On failure the socket is closed before returning, so a caller that gets INVALID_SOCKET has
// nothing to release.
SOCKET Listen(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

SOCKET Connect(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// A connected pair of the layer's sockets.
struct Pair {
    SOCKET listener = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
    Pair() {
        listener = Listen(kPort);
        // Connecting before accept works on one thread because the kernel finishes the handshake
        // in the listener's backlog; accept then finds the connection waiting.
        client = Connect(kPort);
        server = accept(listener, nullptr, nullptr);
    }
    // A side the test has closed already, whether set to INVALID_SOCKET or left as a stale handle,
    // only makes closesocket fail here. That is harmless because a handle value is not given out
    // twice.
    ~Pair() {
        closesocket(client);
        closesocket(server);
        closesocket(listener);
    }
};

// Each socket is closed before the next is opened, so the kernel hands out the same lowest free
// descriptor again. A layer that passed descriptors through as handles would fail in the second
// round.
TEST(Sockets, HandlesAreNeverZeroNorReused) {
    std::set<SOCKET> seen;
    for (int i = 0; i < 200; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(s, INVALID_SOCKET);
        EXPECT_NE(s, (SOCKET)0);
        EXPECT_TRUE(seen.insert(s).second) << "handle reused: " << s;
        EXPECT_EQ(closesocket(s), 0);
    }
    EXPECT_EQ(OpenSocketCount(), 0u);
}

TEST(Sockets, ClosingAClosedHandleFailsHarmlessly) {
    SOCKET a = socket(AF_INET, SOCK_STREAM, 0);
    SOCKET b = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(closesocket(a), 0);
    EXPECT_EQ(closesocket(a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket((SOCKET)0), SOCKET_ERROR);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    // The other socket is untouched.
    sockaddr_in any{};
    // Port and address stay zero, so the system picks a free port and this bind cannot collide
    // with kPort.
    any.sin_family = AF_INET;
    EXPECT_EQ(bind(b, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    EXPECT_EQ(closesocket(b), 0);
}

TEST(Sockets, CloseWakesABlockedRecv) {
    Pair p;
    ASSERT_NE(p.server, INVALID_SOCKET);
    char buffer[16];
    // CloseUnder waits until the thread sleeps in exactly this system call, so the number must
    // match the one the layer's recv ends up in. If the layer received another way, the wait would
    // fail although the call blocks.
    auto [result, error] =
        CloseUnder(p.server, SYS_recvfrom, [&] { return recv(p.server, buffer, 16, 0); });
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAEINTR);
    // The handle is gone and its descriptor with it.
    EXPECT_EQ(recv(p.server, buffer, 16, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(Sockets, CloseWakesABlockedSend) {
    Pair p;
    ASSERT_NE(p.client, INVALID_SOCKET);
    // Nobody reads: the send fills the buffers and blocks.
    static char big[64 << 20];
    // 64 MiB is far more than both ends' buffers take by default, yet its length still fits the
    // int that send expects. The array is static because it would overflow a usual thread stack.
    auto [result, error] =
        CloseUnder(p.client, SYS_sendto, [&] { return send(p.client, big, (int)sizeof big, 0); });
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAEINTR);
}

TEST(Sockets, CloseWakesABlockedAccept) {
    SOCKET listener = Listen(kPort);
    ASSERT_NE(listener, INVALID_SOCKET);
    // The lambda folds the SOCKET that accept gives into the int CloseUnder carries: -1 for
    // INVALID_SOCKET, 0 for a connection.
    auto [result, error] = CloseUnder(listener, SYS_accept4, [&] {
        return accept(listener, nullptr, nullptr) == INVALID_SOCKET ? -1 : 0;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, WSAEINTR);
    EXPECT_EQ(OpenSocketCount(), 0u);
}

// What the other end hears first after a socket of the layer closes: 0
// for an orderly end, or the error of a reset.
int HeardAfterClose(SOCKET other) {
    char byte;
    int n = recv(other, &byte, 1, 0);
    return n < 0 ? WSAGetLastError() : n;
}

// A socket set to reset ends its connection with a reset when it closes,
// also when the close comes from another thread under a blocked read: the
// peer hears no orderly end before it. Set back, it closes in order. A
// listener passes the setting on to what it accepts.
TEST(Sockets, ResetOnCloseIsWhatThePeerHears) {
    const linger reset = {1, 0}, orderly = {0, 0};
    struct Case {
        const char* what;
        std::vector<linger> server, listener;
        bool closedUnderARead;
        int heard;
    } cases[] = {
        {"a plain close", {}, {}, false, 0},
        {"reset", {reset}, {}, false, WSAECONNRESET},
        {"reset, then set back", {reset, orderly}, {}, false, 0},
        {"reset under a blocked read", {reset}, {}, true, WSAECONNRESET},
        {"a plain close under a blocked read", {}, {}, true, 0},
        {"reset passed on by the listener", {}, {reset}, false, WSAECONNRESET},
        {"passed on, then set back", {orderly}, {reset}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SOCKET listener = Listen(kPort);
        ASSERT_NE(listener, INVALID_SOCKET);
        for (const linger& l : c.listener)
            ASSERT_EQ(setsockopt(listener, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l),
                                 sizeof l),
                      0);
        SOCKET client = Connect(kPort);
        SOCKET server = accept(listener, nullptr, nullptr);
        closesocket(listener);
        ASSERT_NE(server, INVALID_SOCKET);
        for (const linger& l : c.server)
            ASSERT_EQ(setsockopt(server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l),
                                 sizeof l),
                      0);
        if (c.closedUnderARead) {
            char buffer[16];
            auto [result, error] =
                CloseUnder(server, SYS_recvfrom, [&] { return recv(server, buffer, 16, 0); });
            EXPECT_EQ(result, SOCKET_ERROR);
            EXPECT_EQ(error, WSAEINTR);
        } else {
            closesocket(server);
        }
        EXPECT_EQ(HeardAfterClose(client), c.heard);
        closesocket(client);
    }
    // A linger of seconds is not one of them.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    const linger seconds = {1, 5};
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&seconds),
                         sizeof seconds),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(s);
    EXPECT_EQ(OpenSocketCount(), 0u);
}

TEST(Sockets, SendToAClosedPeerFailsWithoutSigpipe) {
    // The test process keeps SIGPIPE at its default: a raised one ends it.
    Pair p;
    closesocket(p.server);
    p.server = INVALID_SOCKET;
    std::string chunk(1 << 16, 'x');
    int result = 0;
    // The first sends may succeed, since the peer's reset comes back only after data has reached
    // it. The loop therefore offers up to 100 chunks of 64 KiB and stops at the first failure.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = send(p.client, chunk.data(), (int)chunk.size(), 0);
    EXPECT_EQ(result, SOCKET_ERROR);
    int error = WSAGetLastError();
    // Timing decides whether the send meets the reset itself or a connection already torn down, so
    // either error passes.
    EXPECT_TRUE(error == WSAECONNRESET || error == WSAESHUTDOWN) << error;
}

TEST(Sockets, SendDeliversEveryByteAndRecvSeesTheEnd) {
    Pair p;
    std::string data(3 << 20, '\0');
    // Since 7 is odd, the pattern repeats only every 256 bytes: a piece lost or moved shows in the
    // comparison unless the shift is a multiple of 256.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 7);
    std::string got;
    // The reader has to run alongside the send: 3 MiB may not fit the buffers, and send is
    // expected to return only once it has taken the full length.
    std::thread reader([&] {
        char buffer[20480];
        int n;
        while ((n = recv(p.server, buffer, sizeof buffer, 0)) > 0)
            got.append(buffer, (size_t)n);
        EXPECT_EQ(n, 0);
    });
    EXPECT_EQ(send(p.client, data.data(), (int)data.size(), 0), (int)data.size());
    // Closing the client is what makes recv return 0 and ends the reader's loop; joining the
    // thread before this would wait forever.
    closesocket(p.client);
    p.client = INVALID_SOCKET;
    reader.join();
    EXPECT_TRUE(got == data);
}

// A close after SO_LINGER {on, 0} resets: the peer's read fails with a reset
// rather than seeing the end of the stream, even with nothing left unread.
// Without it the close is an orderly end.
TEST(Sockets, LingerOfZeroMakesTheCloseAReset) {
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "linger 0" : "default");
        Pair p;
        ASSERT_NE(p.server, INVALID_SOCKET);
        if (reset) {
            linger hard{1, 0};
            ASSERT_EQ(setsockopt(p.server, SOL_SOCKET, SO_LINGER,
                                 reinterpret_cast<const char*>(&hard), sizeof hard),
                      0);
        }
        ASSERT_EQ(closesocket(p.server), 0);
        p.server = INVALID_SOCKET;
        char buffer[16];
        int n = recv(p.client, buffer, 16, 0);
        if (reset) {
            EXPECT_EQ(n, SOCKET_ERROR);
            EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
        } else {
            EXPECT_EQ(n, 0);
        }
    }
    linger hard{1, 0};
    EXPECT_EQ(setsockopt((SOCKET)0, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                         sizeof hard),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), 2),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    closesocket(s);
}

// The peer of an accepted connection is the connecting end, as it sees itself.
TEST(Sockets, PeerNameIsTheOtherEnd) {
    Pair p;
    ASSERT_NE(p.server, INVALID_SOCKET);
    sockaddr_in client{}, fromPeer{};
    int length = sizeof fromPeer;
    ASSERT_EQ(getpeername(p.server, reinterpret_cast<sockaddr*>(&fromPeer), &length), 0);
    EXPECT_EQ(length, (int)sizeof fromPeer);
    EXPECT_EQ(fromPeer.sin_family, AF_INET);
    EXPECT_EQ(fromPeer.sin_addr.s_addr, inet_addr("127.0.0.1"));
    // The client's own end, seen from its side of the loopback.
    length = sizeof client;
    ASSERT_EQ(getpeername(p.client, reinterpret_cast<sockaddr*>(&client), &length), 0);
    EXPECT_EQ(client.sin_port, htons(kPort));
    EXPECT_NE(fromPeer.sin_port, 0);

    struct Case {
        const char* what;
        SOCKET s;
        int length;
        int error;
    } cases[] = {
        {"a listener", p.listener, (int)sizeof fromPeer, WSAENOTCONN},
        {"no such handle", (SOCKET)0, (int)sizeof fromPeer, WSAENOTSOCK},
        {"too short", p.server, 8, WSAEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        length = c.length;
        EXPECT_EQ(getpeername(c.s, reinterpret_cast<sockaddr*>(&fromPeer), &length), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

// A listener's receive time limit is the one its connections start with;
// its own accept still waits for as long as nobody connects.
TEST(Sockets, ListenersPassTheirReceiveTimeLimitOn) {
    SOCKET listener = Listen(kPort);
    ASSERT_NE(listener, INVALID_SOCKET);
    const DWORD limitMs = 100;
    ASSERT_EQ(setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs),
                         sizeof limitMs),
              0);
    SOCKET accepted = INVALID_SOCKET;
    std::thread waiter([&] { accepted = accept(listener, nullptr, nullptr); });
    // Nobody comes for a few of the listener's time limits.
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * limitMs));
    SOCKET client = Connect(kPort);
    waiter.join();
    ASSERT_NE(accepted, INVALID_SOCKET);
    char byte;
    EXPECT_EQ(recv(accepted, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    for (SOCKET s : {accepted, client, listener})
        closesocket(s);
}

// A listener that defers its accepts hands out a connection once bytes
// have come on it: one that connected first and sent nothing comes after
// one that sent, and still comes, with nothing to read, a while later.
TEST(Sockets, DeferredAcceptHandsOutConnectionsWithBytesFirst) {
    SOCKET listener = Listen(kPort);
    ASSERT_NE(listener, INVALID_SOCKET);
    const DWORD seconds = 1;
    ASSERT_EQ(setsockopt(listener, IPPROTO_TCP, TCP_DEFER_ACCEPT,
                         reinterpret_cast<const char*>(&seconds), sizeof seconds),
              0);
    SOCKET silent = Connect(kPort);
    SOCKET talking = Connect(kPort);
    ASSERT_NE(silent, INVALID_SOCKET);
    ASSERT_NE(talking, INVALID_SOCKET);
    ASSERT_EQ(send(talking, "hi", 2, 0), 2);
    SOCKET first = accept(listener, nullptr, nullptr);
    // Were it the silent one, the read would wait: not for ever.
    const DWORD waitMs = 5000;
    setsockopt(first, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs),
               sizeof waitMs);
    char got[8] = {};
    EXPECT_EQ(recv(first, got, sizeof got, 0), 2);
    EXPECT_STREQ(got, "hi");
    SOCKET second = accept(listener, nullptr, nullptr);
    ASSERT_NE(second, INVALID_SOCKET);
    closesocket(silent);
    EXPECT_EQ(recv(second, got, sizeof got, 0), 0);
    for (SOCKET s : {first, second, talking, listener})
        closesocket(s);
}

// What the peer has not acknowledged, and what has not left: bytes stuck
// while the peer reads nothing, none once it has taken them all and the end
// of the stream.
TEST(Sockets, SendQueueFollowsWhatThePeerTakes) {
    Pair p;
    ASSERT_NE(p.server, INVALID_SOCKET);
    static char big[16 << 20];
    std::thread sender([&] {
        EXPECT_EQ(send(p.client, big, (int)sizeof big, 0), (int)sizeof big);
        EXPECT_EQ(shutdown(p.client, SD_SEND), 0);
    });
    DWORD waiting = 0, unsent = 0;
    ASSERT_TRUE(WaitUntilSomeThreadSleepsIn(SYS_sendto));
    ASSERT_EQ(WSAGetSendQueue(p.client, &waiting, &unsent), 0);
    EXPECT_GT(waiting, 0u) << "the peer's full window holds the rest back";
    EXPECT_GT(unsent, 0u);
    EXPECT_LE(unsent, waiting);
    char buffer[65536];
    int n;
    size_t got = 0;
    while ((n = recv(p.server, buffer, sizeof buffer, 0)) > 0)
        got += (size_t)n;
    sender.join();
    EXPECT_EQ(got, sizeof big);
    // The last acknowledgement may still be on its way.
    for (int i = 0; i < 2000 && (WSAGetSendQueue(p.client, &waiting, &unsent) != 0 || waiting); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(waiting, 0u);
    EXPECT_EQ(unsent, 0u);

    closesocket(p.client);
    EXPECT_EQ(WSAGetSendQueue(p.client, &waiting, &unsent), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    p.client = INVALID_SOCKET;
}

// The descriptors of this process that are sockets.
std::set<int> SocketDescriptors() {
    std::set<int> found;
    // fstat fails for a number that is not open, so gaps in the range are simply passed over.
    for (int fd = 0; fd < 4096; ++fd) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
            found.insert(fd);
    }
    return found;
}

TEST(Sockets, KeepAliveTimingReachesTheSystem) {
    // The layer's handle does not tell its descriptor, so the test finds it as the one socket
    // descriptor that appears across the socket call. Another thread opening a socket in between
    // would upset the count of one.
    const std::set<int> before = SocketDescriptors();
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    std::set<int> fresh;
    for (int fd : SocketDescriptors())
        if (!before.count(fd))
            fresh.insert(fd);
    ASSERT_EQ(fresh.size(), 1u);
    const int fd = *fresh.begin();
    // level and name go to the layer, systemLevel and systemName to the kernel. The latter are
    // written as numbers because the names in this file are the layer's own constants.
    struct Option {
        int level, name;
        DWORD value;
        int systemLevel, systemName;
    } options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, TRUE, 1 /* Linux SOL_SOCKET */, 9 /* SO_KEEPALIVE */},
        {IPPROTO_TCP, TCP_KEEPALIVE, 60, IPPROTO_TCP, 4 /* TCP_KEEPIDLE */},
        {IPPROTO_TCP, TCP_KEEPINTVL, 10, IPPROTO_TCP, 5 /* TCP_KEEPINTVL */},
        {IPPROTO_TCP, TCP_KEEPCNT, 9, IPPROTO_TCP, 6 /* TCP_KEEPCNT */},
    };
    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        ASSERT_EQ(
            setsockopt(s, o.level, o.name, reinterpret_cast<const char*>(&o.value), sizeof o.value),
            0);
        int value = 0;
        // The system's own call, beside the layer's names of the same words.
        unsigned length = sizeof value;
        ASSERT_EQ(syscall(SYS_getsockopt, fd, o.systemLevel, o.systemName, &value, &length), 0);
        // Linux reports an enabled SO_KEEPALIVE as 1, which equals TRUE, and gives the times back
        // in the seconds they were set in, such as 60.
        EXPECT_EQ(value, (int)o.value);
    }
    DWORD one = 1;
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, 1 /* no such option here */,
                         reinterpret_cast<const char*>(&one), sizeof one),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    closesocket(s);
}

TEST(Sockets, ErrorNumbersAreWinsocks) {
    // Nobody listens: refused.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // This is port 29042, which no test in this file binds.
    sockaddr_in a = Loopback(kPort + 1);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);

    // Two listeners on one port: address in use.
    SOCKET first = Listen(kPort);
    ASSERT_NE(first, INVALID_SOCKET);
    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    a = Loopback(kPort);
    // The first listener must still be open here: the layer lets a port be bound again over
    // TIME_WAIT, but not over a live listener.
    EXPECT_EQ(bind(second, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(second);
    closesocket(first);

    // A handle that is no socket.
    EXPECT_EQ(listen((SOCKET)12345678, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(Sockets, ErrorIsPerThread) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(kPort + 1);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    int other = -1;
    // The second thread fails in a different way and has ended before this one reads its error.
    // With a single shared error number, the last check would see WSAENOTSOCK instead of the
    // refused connection.
    std::thread([&] {
        listen((SOCKET)12345678, 1);
        other = WSAGetLastError();
    }).join();
    EXPECT_EQ(other, WSAENOTSOCK);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);
}

TEST(Sockets, ListenerRebindsOverTimeWait) {
    // The side that closes first keeps the port in TIME_WAIT; a new
    // listener on the same port must still start.
    {
        // The inner scope ends with Pair's destructor, which closes the client and the old
        // listener before the port is bound again.
        Pair p;
        ASSERT_NE(p.server, INVALID_SOCKET);
        closesocket(p.server);
        p.server = INVALID_SOCKET;
        char c;
        // A result of 0 means the server's close has reached the client, so the server side, the
        // one on kPort, did close first and is the one to enter TIME_WAIT.
        EXPECT_EQ(recv(p.client, &c, 1, 0), 0);
    }
    SOCKET again = Listen(kPort);
    EXPECT_NE(again, INVALID_SOCKET) << WSAGetLastError();
    closesocket(again);
}

TEST(SocketLayer, StartAndCleanUpAreCounted) {
    WSADATA data;
    // Checks are relative to this value because the test process may have started the layer
    // already.
    int before = SocketLayerStartCount();
    // 0x0202 asks for Winsock 2.2: major version in the low byte, minor in the high one.
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(SocketLayerStartCount(), before + 1);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(SocketLayerStartCount(), before);
    // One cleanup too many can only be tried when nobody else holds a start; otherwise it would
    // succeed and undo theirs.
    if (before == 0) {
        EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    }
    EXPECT_EQ(WSAStartup(0x0000, &data), WSAVERNOTSUPPORTED);
}

// An address has one to four parts, each decimal, octal with a leading 0, or hexadecimal with 0x,
// and the last part fills all bytes that remain. In "10.1.258" the last part covers two bytes: 258
// = 1 * 256 + 2, giving 10.1.1.2. "010" is octal 8, while "08" is refused because 8 is no octal
// digit, and 4294967296 is 2^32, one more than four bytes hold.
TEST(Names, DottedAddresses) {
    struct Case {
        const char* text;
        unsigned char bytes[4];
        bool valid;
    } cases[] = {
        {"127.0.0.1", {127, 0, 0, 1}, true},
        {"198.18.0.2", {198, 18, 0, 2}, true},
        {"0.0.0.0", {0, 0, 0, 0}, true},
        {"127.1", {127, 0, 0, 1}, true},
        {"10.1.258", {10, 1, 1, 2}, true},
        {"0x7f.0.0.1", {127, 0, 0, 1}, true},
        {"010.0.0.1", {8, 0, 0, 1}, true},
        {"127.000.000.001", {127, 0, 0, 1}, true},
        {"3232235521", {192, 168, 0, 1}, true},
        {"255.255.255.255", {}, false}, // indistinguishable from INADDR_NONE
        {"", {}, false},
        {"1.2.3.4.5", {}, false},
        {"256.1.1.1", {}, false},
        {"1.2.3.256", {}, false},
        {"1..2.3", {}, false},
        {"1.2.3.", {}, false},
        {"1.2.3.4 ", {}, false},
        {" 1.2.3.4", {}, false},
        {"08.1.1.1", {}, false},
        {"0x", {}, false},
        {"localhost", {}, false},
        {"4294967296", {}, false},
    };
    for (const Case& c : cases) {
        ULONG got = inet_addr(c.text);
        if (!c.valid) {
            EXPECT_EQ(got, INADDR_NONE) << c.text;
            continue;
        }
        ULONG want;
        // inet_addr returns network byte order, so copying the bytes as they lie in memory gives
        // the expected number on either endianness.
        std::memcpy(&want, c.bytes, 4);
        EXPECT_EQ(got, want) << c.text;
    }
}

TEST(Names, LocalhostResolvesToLoopback) {
    hostent* h = gethostbyname("localhost");
    ASSERT_NE(h, nullptr) << WSAGetLastError();
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(h->h_length, 4);
    ASSERT_NE(h->h_addr, nullptr);
    unsigned char first[4];
    std::memcpy(first, h->h_addr, 4);
    EXPECT_EQ(first[0], 127);
}

TEST(Names, AnswersBelongToTheirThread) {
    // Lookups on many threads at once each see their own answer.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // gethostbyname returns a pointer to storage the caller does not own. Odd and even threads ask
    // for different names, so storage shared between them would show up as a foreign h_name.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const char* name = t % 2 ? "localhost" : "127.0.0.2";
            for (int i = 0; i < 50; ++i) {
                hostent* h = gethostbyname(name);
                if (!h || std::strcmp(h->h_name, name) != 0)
                    ++wrong;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Names, UnknownNameIsNotFound) {
    if (!testsupport::HasOwnNetworkNamespace())
        GTEST_SKIP() << "a lookup of an unknown name outside a private network could leave "
                        "the machine";
    // The .invalid domain is reserved and has no entries. Which error comes back depends on the
    // resolver, for example whether a name server can be reached at all, so four are accepted
    // below.
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
    int error = WSAGetLastError();
    EXPECT_TRUE(error == WSAHOST_NOT_FOUND || error == WSATRY_AGAIN || error == WSANO_DATA ||
                error == WSANO_RECOVERY)
        << error;
}

} // namespace
