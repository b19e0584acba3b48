// SPDX-License-Identifier: MIT
// File bytes over the layer's sockets copied by the system: TransmitFileChunk
// and RecvFileChunk against peers on the host's own sockets.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/fs/stdio.h"
#include "platform/net/socket_handles.h"
#include "platform/net/winsock.h"
#include "platform/testing.h"
#include "tests/platform/net/blocked_call.h"
#include "tests/platform/net/raw_socket.h"
#include "tests/support/files.h"
#include "tests/support/peer.h"
#include "tests/support/sleeping_threads.h"

namespace {

constexpr int kPort = 29051;
constexpr int kChunk = 20480;

// The layer's end of a connection whose other end is a host socket.
struct Connection {
    SOCKET mine = INVALID_SOCKET;
    int peer = -1;

    // The layer accepts; the peer connects.
    static Connection Accepted() {
        Connection c;
        SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(kPort);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            listen(listener, 4) == 0) {
            c.peer = peer::Connect(kPort);
            c.mine = accept(listener, nullptr, nullptr);
        }
        closesocket(listener);
        return c;
    }
    // The layer connects to a peer that reads nothing until told, with a
    // small receive buffer so that a sender blocks soon.
    static Connection Connected(peer::Listener& listener) {
        Connection c;
        c.mine = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(kPort);
        if (connect(c.mine, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            c.peer = listener.Accept();
        return c;
    }
    bool ok() const { return mine != INVALID_SOCKET && peer >= 0; }
    ~Connection() {
        closesocket(mine);
        peer::Close(peer);
    }
};

// Calls RecvFileChunk until the peer has closed; the bytes taken, or -1
// when a call failed or took more than it was allowed to.
int64_t RecvAll(SOCKET s, HSOCKETPIPE pipe, FILE* file, int length, bool* allWritten) {
    int64_t total = 0;
    *allWritten = true;
    for (;;) {
        BOOL written = FALSE;
        int n = RecvFileChunk(s, pipe, file, length, &written);
        if (n == 0)
            return total;
        if (n < 0 || n > length)
            return -1;
        *allWritten = *allWritten && written;
        total += n;
    }
}

// Also when each sendfile call sends only part of what it is asked for, as
// the system does when the socket's buffer fills: the chunk goes on from
// where the last call stopped and ends at its length.
TEST(TransmitFileChunk, SendsTheFileFromItsPositionChunkByChunk) {
    for (size_t limit : {size_t(0), size_t(1500)}) {
        SCOPED_TRACE("each sendfile call at most " + std::to_string(limit) + " bytes (0: any)");
        TempDir dir;
        const std::string data = Pattern(2 * kChunk + 777, 5);
        WriteFile(dir.path() + "f.bin", data);
        peer::Listener listener(kPort);
        Connection c = Connection::Connected(listener);
        ASSERT_TRUE(c.ok());

        FILE* file = std::fopen((dir.path() + "f.bin").c_str(), "rb");
        ASSERT_TRUE(file);
        NetTestLimitSendFileCalls(limit);
        std::vector<int> results;
        for (int i = 0; i < 4; ++i)
            results.push_back(TransmitFileChunk(c.mine, file, kChunk));
        NetTestLimitSendFileCalls(0);
        EXPECT_EQ(results, (std::vector<int>{kChunk, kChunk, 777, 0}));
        std::fclose(file);
        closesocket(c.mine);
        c.mine = INVALID_SOCKET;
        EXPECT_TRUE(peer::ReadAll(c.peer) == data);
    }
}

TEST(TransmitFileChunk, PlainReadsGoOnWhereItStopped) {
    // A sender that falls back after some chunks sends the rest with fread.
    TempDir dir;
    const std::string data = Pattern(3 * kChunk + 5, 6);
    WriteFile(dir.path() + "f.bin", data);
    peer::Listener listener(kPort);
    Connection c = Connection::Connected(listener);
    ASSERT_TRUE(c.ok());
    FILE* file = std::fopen((dir.path() + "f.bin").c_str(), "rb");
    ASSERT_TRUE(file);
    ASSERT_EQ(TransmitFileChunk(c.mine, file, kChunk), kChunk);
    char buffer[kChunk];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        ASSERT_EQ(send(c.mine, buffer, (int)n, 0), (int)n);
    std::fclose(file);
    closesocket(c.mine);
    c.mine = INVALID_SOCKET;
    EXPECT_TRUE(peer::ReadAll(c.peer) == data);
}

TEST(TransmitFileChunk, RefusesWhatItCannotCopyAndSendsNothing) {
    TempDir dir;
    WriteFile(dir.path() + "f.bin", Pattern(5000, 7));
    struct Case {
        const char* what;
        std::function<FILE*()> open;
        bool kernelCopyOff;
    };
    int fds[2] = {-1, -1};
    const Case cases[] = {
        {"a pipe", [&] { return pipe(fds) == 0 ? fdopen(fds[0], "rb") : nullptr; }, false},
        {"kernel copies switched off",
         [&] { return std::fopen((dir.path() + "f.bin").c_str(), "rb"); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        peer::Listener listener(kPort);
        Connection c = Connection::Connected(listener);
        ASSERT_TRUE(c.ok());
        FILE* file = k.open();
        ASSERT_TRUE(file);
        if (fds[1] >= 0) {
            ASSERT_EQ(write(fds[1], "abc", 3), 3);
        }
        SetKernelCopyUnavailable(k.kernelCopyOff);
        EXPECT_EQ(TransmitFileChunk(c.mine, file, kChunk), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
        SetKernelCopyUnavailable(false);
        // The plain sends that take over are not held back.
        int fd = sockhandles::Pin(c.mine);
        EXPECT_FALSE(Corked(fd));
        sockhandles::Unpin(c.mine);
        std::fclose(file);
        if (fds[1] >= 0)
            close(fds[1]);
        fds[0] = fds[1] = -1;
        closesocket(c.mine);
        c.mine = INVALID_SOCKET;
        EXPECT_EQ(peer::CountAll(c.peer), 0);
    }
}

TEST(TransmitFileChunk, PiecesStayCorkedUntilTheSendersEnd) {
    // What follows the pieces (here a plain send) joins their last segment;
    // the sender's end sends it with the end of the stream.
    TempDir dir;
    const std::string data = Pattern(kChunk + 99, 13);
    WriteFile(dir.path() + "f.bin", data);
    peer::Listener listener(kPort);
    Connection c = Connection::Connected(listener);
    ASSERT_TRUE(c.ok());
    FILE* file = std::fopen((dir.path() + "f.bin").c_str(), "rb");
    ASSERT_TRUE(file);
    const int fd = sockhandles::Pin(c.mine);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Corked(fd));
    EXPECT_EQ(TransmitFileChunk(c.mine, file, 1 << 20), (int)data.size());
    EXPECT_TRUE(Corked(fd));
    EXPECT_EQ(send(c.mine, "tail", 4, 0), 4);
    EXPECT_EQ(shutdown(c.mine, SD_SEND), 0);
    sockhandles::Unpin(c.mine);
    std::fclose(file);
    // The peer sees the end while this side keeps the connection open.
    EXPECT_TRUE(peer::ReadAll(c.peer) == data + "tail");
}

TEST(TransmitFileChunk, StopWakesABlockedSend) {
    TempDir dir;
    WriteFile(dir.path() + "f.bin", Pattern(8 << 20, 8));
    peer::Listener listener(kPort, 4096);
    Connection c = Connection::Connected(listener);
    ASSERT_TRUE(c.ok());
    FILE* file = std::fopen((dir.path() + "f.bin").c_str(), "rb");
    ASSERT_TRUE(file);
    auto [result, error] = CloseUnder(c.mine, SYS_sendfile, [&] {
        int n;
        while ((n = TransmitFileChunk(c.mine, file, kChunk)) > 0) {
        }
        return n;
    });
    c.mine = INVALID_SOCKET;
    std::fclose(file);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAEINTR);
}

TEST(TransmitFileChunk, SendsToAClosedPeerFailWithoutSigpipe) {
    // The test process keeps SIGPIPE at its default: a raised one ends it.
    // Each send runs on a thread of its own, as a worker does, and the
    // failures after the first on one thread are covered as well.
    TempDir dir;
    WriteFile(dir.path() + "f.bin", Pattern(4 << 20, 9));
    for (int thread = 0; thread < 2; ++thread) {
        SCOPED_TRACE(thread);
        peer::Listener listener(kPort);
        Connection c = Connection::Connected(listener);
        ASSERT_TRUE(c.ok());
        peer::Close(c.peer);
        c.peer = -1;
        int failures = 0, lastError = 0;
        bool pendingAfter = true;
        std::thread sender([&] {
            FILE* file = std::fopen((dir.path() + "f.bin").c_str(), "rb");
            if (!file)
                return;
            for (int i = 0; i < 200 && failures < 3; ++i) {
                if (TransmitFileChunk(c.mine, file, 1 << 20) == SOCKET_ERROR) {
                    ++failures;
                    lastError = WSAGetLastError();
                }
                std::rewind(file);
            }
            std::fclose(file);
            sigset_t pending;
            sigpending(&pending);
            pendingAfter = sigismember(&pending, SIGPIPE) == 1;
        });
        sender.join();
        EXPECT_EQ(failures, 3);
        EXPECT_TRUE(lastError == WSAECONNRESET || lastError == WSAESHUTDOWN) << lastError;
        EXPECT_FALSE(pendingAfter);
    }
}

// The ways a receive's pipe reaches the file: within each call while a
// receive is short, by a thread of its own once it is long, and within each
// call again when no thread can be had.
struct DrainCase {
    const char* what;
    size_t size;
    int failedThreadStarts;
};
constexpr size_t kLong = SOCKETPIPE_THREAD_AFTER + (1 << 20) + 333;
const DrainCase kDrains[] = {
    {"short, drained by each call", 5 * kChunk + 333, 0},
    {"long, drained by a thread", kLong, 0},
    {"long, no thread to be had", kLong, 1},
};

TEST(RecvFileChunk, WritesWhatArrivesBehindWhatTheStreamWrote) {
    for (const DrainCase& k : kDrains) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Connection c = Connection::Accepted();
        ASSERT_TRUE(c.ok());
        FILE* file = _wfopen(DevicePath(dir.path() + "r.bin").c_str(), L"wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite("head", 1, 4, file), 4u);
        HSOCKETPIPE pipe = CreateSocketPipe();
        ASSERT_TRUE(pipe);
        FailNextThreadStarts(k.failedThreadStarts);

        const std::string data = Pattern(k.size, 9);
        std::thread sender([&] {
            peer::SendPieces(
                c.peer,
                {data.substr(0, 10), data.substr(10, 3 * kChunk), data.substr(10 + 3 * kChunk)}, 5);
            peer::Close(c.peer);
            c.peer = -1;
        });
        bool allWritten = false;
        int64_t taken = RecvAll(c.mine, pipe, file, kChunk, &allWritten);
        sender.join();
        EXPECT_TRUE(CloseSocketPipe(pipe));
        FailNextThreadStarts(0);
        EXPECT_EQ(std::fclose(file), 0);
        EXPECT_EQ(taken, (int64_t)data.size());
        EXPECT_TRUE(allWritten);
        EXPECT_TRUE(ReadFile(dir.path() + "r.bin") == "head" + data);
    }
}

TEST(RecvFileChunk, AFileThatCannotSpliceStillGetsEveryByte) {
    // Splice refuses a file open for appending: the bytes of the call that
    // finds out are written plainly, the call after them takes nothing.
    TempDir dir;
    Connection c = Connection::Accepted();
    ASSERT_TRUE(c.ok());
    FILE* file = std::fopen((dir.path() + "a.bin").c_str(), "ab");
    ASSERT_TRUE(file);
    HSOCKETPIPE pipe = CreateSocketPipe();
    ASSERT_TRUE(pipe);
    const std::string data = Pattern(10000, 10);
    ASSERT_TRUE(peer::SendAll(c.peer, data));
    peer::Close(c.peer);
    c.peer = -1;

    // The calls report what the first one took, then refuse.
    int64_t taken = 0;
    for (;;) {
        BOOL written = FALSE;
        int n = RecvFileChunk(c.mine, pipe, file, 3000, &written);
        if (n == SOCKET_ERROR)
            break;
        ASSERT_GT(n, 0);
        ASSERT_LE(n, 3000);
        EXPECT_TRUE(written);
        taken += n;
    }
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
    EXPECT_GT(taken, 0);
    EXPECT_TRUE(CloseSocketPipe(pipe));
    EXPECT_EQ(ReadFile(dir.path() + "a.bin"), data.substr(0, (size_t)taken));
    char buffer[kChunk];
    int n;
    while ((n = recv(c.mine, buffer, sizeof buffer, 0)) > 0)
        ASSERT_EQ(std::fwrite(buffer, 1, (size_t)n, file), (size_t)n);
    std::fclose(file);
    EXPECT_TRUE(ReadFile(dir.path() + "a.bin") == data);
}

TEST(RecvFileChunk, AFailedWriteStillCountsEveryByteTaken) {
    // Writes past a file size limit fail as on a full disk; the limit falls
    // inside the part each way of draining writes. Once a call tells of the
    // failure the limit goes: nothing after the lost bytes may reach the
    // file even where it could now be written. A long receive goes on for
    // megabytes after it. The limit stays until then, not merely until the
    // kernel first refused: a splice that wrote up to the limit and was
    // refused the rest returns what it wrote, and the layer's next write
    // would find the limit gone before it could tell of any failure.
    for (const DrainCase& k : kDrains) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Connection c = Connection::Accepted();
        ASSERT_TRUE(c.ok());
        const std::string path = dir.path() + "w.bin";
        FILE* file = _wfopen(DevicePath(path).c_str(), L"wb");
        ASSERT_TRUE(file);
        HSOCKETPIPE pipe = CreateSocketPipe();
        ASSERT_TRUE(pipe);
        FailNextThreadStarts(k.failedThreadStarts);
        const bool isLong = k.size == kLong;
        const std::string data = Pattern(isLong ? k.size + (8 << 20) : k.size, 11);
        std::thread sender([&] {
            peer::SendAll(c.peer, data);
            peer::Close(c.peer);
            c.peer = -1;
        });

        const size_t limit = isLong ? SOCKETPIPE_THREAD_AFTER + (256 << 10) : 4096;
        FileSizeLimit sizeLimit(limit);
        ASSERT_TRUE(sizeLimit.ok());
        bool allWritten = true;
        int64_t taken = 0;
        for (;;) {
            BOOL written = TRUE;
            int n = RecvFileChunk(c.mine, pipe, file, kChunk, &written);
            if (n <= 0)
                break;
            taken += n;
            if (!written && allWritten) {
                allWritten = false;
                sizeLimit.Lift();
            }
        }
        BOOL closedWritten = CloseSocketPipe(pipe);
        sizeLimit.Lift();
        sender.join();
        FailNextThreadStarts(0);
        std::fclose(file);
        EXPECT_EQ(taken, (int64_t)data.size());
        EXPECT_FALSE(closedWritten);
        EXPECT_FALSE(allWritten);
        EXPECT_TRUE(ReadFile(path) == data.substr(0, limit));
    }
}

TEST(RecvFileChunk, StopAndResetEndTheReadAfterTheBytesBeforeThem) {
    // Short: the bytes before went through within the call; long: a drain
    // thread may still hold some of them when the read ends.
    struct Case {
        const char* what;
        int error;
        size_t before;
    };
    for (const Case& k :
         {Case{"Stop, short", WSAEINTR, 6}, Case{"reset, short", WSAECONNRESET, 6},
          Case{"Stop, long", WSAEINTR, kLong}, Case{"reset, long", WSAECONNRESET, kLong}}) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Connection c = Connection::Accepted();
        ASSERT_TRUE(c.ok());
        FILE* file = _wfopen(DevicePath(dir.path() + "s.bin").c_str(), L"wb");
        HSOCKETPIPE pipe = CreateSocketPipe();
        ASSERT_TRUE(file && pipe);
        const std::string before = Pattern(k.before, 12);
        std::thread sender([&] { peer::SendAll(c.peer, before); });
        BOOL written = FALSE;
        size_t taken = 0;
        while (taken < before.size()) {
            int n = RecvFileChunk(c.mine, pipe, file, kChunk, &written);
            ASSERT_GT(n, 0);
            taken += (size_t)n;
        }
        sender.join();
        ASSERT_EQ(taken, before.size());
        std::pair<int, int> ended;
        if (k.error == WSAEINTR) {
            // A short receive waits for bytes holding no pipe; a long one
            // waits in the splice into a pipe of its own ring.
            ended = CloseUnder(c.mine, k.before == kLong ? SYS_splice : SYS_recvfrom,
                               [&] { return RecvFileChunk(c.mine, pipe, file, kChunk, &written); });
            c.mine = INVALID_SOCKET;
        } else {
            ResetAndClose(c.peer);
            c.peer = -1;
            int n = RecvFileChunk(c.mine, pipe, file, kChunk, &written);
            ended = {n, WSAGetLastError()};
        }
        EXPECT_EQ(ended, std::make_pair(SOCKET_ERROR, k.error));
        EXPECT_TRUE(CloseSocketPipe(pipe));
        std::fclose(file);
        EXPECT_TRUE(ReadFile(dir.path() + "s.bin") == before);
    }
}

TEST(RecvFileChunk, AReceiveTimeoutEndsAWaitWithNoByte) {
    // The idle limit of a receive is the socket's receive timeout; splice
    // keeps to it as recv does.
    TempDir dir;
    Connection c = Connection::Accepted();
    ASSERT_TRUE(c.ok());
    int fd = sockhandles::Pin(c.mine);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SetReceiveTimeoutMs(fd, 100));
    sockhandles::Unpin(c.mine);
    FILE* file = _wfopen(DevicePath(dir.path() + "t.bin").c_str(), L"wb");
    HSOCKETPIPE pipe = CreateSocketPipe();
    ASSERT_TRUE(file && pipe);
    BOOL written = FALSE;
    EXPECT_EQ(RecvFileChunk(c.mine, pipe, file, kChunk, &written), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    // The connection is still good for what comes later.
    ASSERT_TRUE(peer::SendAll(c.peer, "late"));
    EXPECT_EQ(RecvFileChunk(c.mine, pipe, file, kChunk, &written), 4);
    CloseSocketPipe(pipe);
    std::fclose(file);
    EXPECT_EQ(ReadFile(dir.path() + "t.bin"), "late");
}

// A pipe takes no byte past its limit, however many more wait on the
// connection: they stay there for a plain read. A higher limit lets it go on.
TEST(RecvFileChunk, TakesNoBytePastThePipesLimit) {
    struct Case {
        const char* what;
        int64_t first, second;
    } cases[] = {
        {"short", 30001, 3 * kChunk + 7},
        {"past the drain thread's start", SOCKETPIPE_THREAD_AFTER + (1 << 20) + 5,
         SOCKETPIPE_THREAD_AFTER + (2 << 20) + 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Connection c = Connection::Accepted();
        ASSERT_TRUE(c.ok());
        FILE* file = _wfopen(DevicePath(dir.path() + "l.bin").c_str(), L"wb");
        HSOCKETPIPE pipe = CreateSocketPipe();
        ASSERT_TRUE(file && pipe);
        const std::string data = Pattern((size_t)k.second + 1000, 13);
        std::thread sender([&] { peer::SendAll(c.peer, data); });
        int64_t taken = 0;
        int error = 0;
        for (int64_t limit : {k.first, k.second}) {
            SetSocketPipeLimit(pipe, limit);
            for (;;) {
                BOOL written = FALSE;
                int n = RecvFileChunk(c.mine, pipe, file, kChunk, &written);
                if (n <= 0) {
                    error = n < 0 ? WSAGetLastError() : 0;
                    break;
                }
                taken += n;
            }
            EXPECT_EQ(taken, limit);
            EXPECT_EQ(error, WSAEMSGSIZE);
        }
        EXPECT_TRUE(CloseSocketPipe(pipe));
        EXPECT_EQ(std::fclose(file), 0);
        EXPECT_TRUE(ReadFile(dir.path() + "l.bin") == data.substr(0, (size_t)k.second));
        std::string rest;
        char buffer[1000];
        while (rest.size() < 1000) {
            int n = recv(c.mine, buffer, (int)(1000 - rest.size()), 0);
            if (n <= 0)
                break;
            rest.append(buffer, (size_t)n);
        }
        sender.join();
        EXPECT_TRUE(rest == data.substr((size_t)k.second));
    }
}

// Descriptors of this process that are pipes.
int OpenPipeDescriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[64];
            std::string link = std::string("/proc/self/fd/") + e->d_name;
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            count += n > 5 && std::string(target, 5) == "pipe:";
        }
        closedir(d);
    }
    return count;
}

TEST(RecvFileChunk, ManyReceivesShareAFewPipes) {
    // More receives than the shared pipes, and more long ones than rings:
    // while they wait for bytes they hold no pipe; moving bytes, all of them
    // hold no more pipes than the layer says; once the last pipe is closed,
    // none is left. Every file gets its bytes all the same.
    constexpr int kReceives = 48;
    const int before = OpenPipeDescriptors();
    TempDir dir;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(kPort);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, kReceives), 0);
    struct Receive {
        SOCKET mine = INVALID_SOCKET;
        int peer = -1;
        FILE* file = nullptr;
        HSOCKETPIPE pipe = nullptr;
        std::string data;
        int64_t taken = -1;
        bool written = false;
    };
    std::vector<Receive> receives(kReceives);
    for (int i = 0; i < kReceives; ++i) {
        Receive& r = receives[i];
        r.peer = peer::Connect(kPort);
        r.mine = accept(listener, nullptr, nullptr);
        r.file = _wfopen(DevicePath(dir.path() + std::to_string(i)).c_str(), L"wb");
        r.pipe = CreateSocketPipe();
        ASSERT_TRUE(r.peer >= 0 && r.mine != INVALID_SOCKET && r.file && r.pipe) << i;
        r.data = Pattern(i % 4 == 0 ? kLong : 3 * kChunk + (size_t)i, (unsigned)i);
    }
    closesocket(listener);
    std::vector<std::thread> readers;
    for (Receive& r : receives)
        readers.emplace_back(
            [&r] { r.taken = RecvAll(r.mine, r.pipe, r.file, kChunk, &r.written); });
    ASSERT_TRUE(WaitUntilThreadsSleepIn(kReceives, SYS_recvfrom));
    EXPECT_LE(OpenPipeDescriptors() - before, 2) << "receives waiting for bytes hold pipes";

    std::atomic<bool> done{false};
    int most = 0;
    std::thread counter([&] {
        while (!done) {
            most = std::max(most, OpenPipeDescriptors() - before);
            usleep(200);
        }
    });
    std::vector<std::thread> senders;
    for (Receive& r : receives)
        senders.emplace_back([&r] {
            peer::SendAll(r.peer, r.data);
            peer::Close(r.peer);
            r.peer = -1;
        });
    for (std::thread& t : senders)
        t.join();
    for (std::thread& t : readers)
        t.join();
    done = true;
    counter.join();
    EXPECT_LE(most, SOCKETPIPE_MAX_DESCRIPTORS);
    for (int i = 0; i < kReceives; ++i) {
        Receive& r = receives[i];
        EXPECT_TRUE(CloseSocketPipe(r.pipe));
        std::fclose(r.file);
        closesocket(r.mine);
        EXPECT_EQ(r.taken, (int64_t)r.data.size()) << i;
        EXPECT_TRUE(r.written) << i;
        EXPECT_TRUE(ReadFile(dir.path() + std::to_string(i)) == r.data) << i;
    }
    EXPECT_EQ(OpenPipeDescriptors(), before);
}

TEST(RecvFileChunk, ReadsWaitForABatchOnlyBoundedlyAndOnlyWhileThePipeServes) {
    // Past the bytes after which reads are batched, a tail shorter than a
    // batch from a peer that keeps its end open (the last bytes of a file)
    // still comes; once the pipe is closed a plain read takes what has come,
    // as it did before the pipe.
    TempDir dir;
    Connection c = Connection::Accepted();
    ASSERT_TRUE(c.ok());
    const int fd = sockhandles::Pin(c.mine);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SetReceiveTimeoutMs(fd, 10000));
    FILE* file = _wfopen(DevicePath(dir.path() + "b.bin").c_str(), L"wb");
    HSOCKETPIPE pipe = CreateSocketPipe();
    ASSERT_TRUE(file && pipe);
    const std::string head = Pattern(SOCKETPIPE_THREAD_AFTER, 15);
    std::thread sender([&] { peer::SendAll(c.peer, head); });
    BOOL written = FALSE;
    for (size_t taken = 0; taken < head.size();) {
        int n = RecvFileChunk(c.mine, pipe, file, kChunk, &written);
        if (n <= 0) {
            ADD_FAILURE() << "the head ended early";
            break;
        }
        taken += (size_t)n;
    }
    sender.join();
    EXPECT_EQ(ReadLowWater(fd), 1);
    // The first short read shows a slow link; the reads after it wait for a
    // batch.
    std::string tails;
    for (int i = 0; i < 2; ++i) {
        const std::string tail = Pattern(1000, 14 + i);
        tails += tail;
        ASSERT_TRUE(peer::SendAll(c.peer, tail));
        auto call = std::async(std::launch::async,
                               [&] { return RecvFileChunk(c.mine, pipe, file, kChunk, &written); });
        if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "a short tail waited for a whole batch";
            shutdown(c.mine, SD_BOTH); // wakes the call, so the test can end
        }
        EXPECT_EQ(call.get(), (int)tail.size());
    }
    EXPECT_GT(ReadLowWater(fd), 1);
    EXPECT_TRUE(CloseSocketPipe(pipe));
    EXPECT_EQ(ReadLowWater(fd), 1);
    std::fclose(file);
    EXPECT_TRUE(ReadFile(dir.path() + "b.bin") == head + tails);

    ASSERT_TRUE(peer::SendAll(c.peer, "0123456789"));
    char buffer[kChunk];
    EXPECT_EQ(recv(c.mine, buffer, sizeof buffer, 0), 10);
    sockhandles::Unpin(c.mine);
}

TEST(RecvFileChunk, ATrickleAfterAFastStartKeepsItsOrder) {
    // The fast start goes through the drain thread; each piece of the
    // trickle after it is read after a wait, and written by the reading
    // call once the drain thread has written what came before.
    TempDir dir;
    Connection c = Connection::Accepted();
    ASSERT_TRUE(c.ok());
    FILE* file = _wfopen(DevicePath(dir.path() + "o.bin").c_str(), L"wb");
    HSOCKETPIPE pipe = CreateSocketPipe();
    ASSERT_TRUE(file && pipe);
    const std::string data = Pattern(kLong + 8 * 1000, 16);
    std::vector<std::string> pieces = {data.substr(0, kLong)};
    for (size_t at = kLong; at < data.size(); at += 1000)
        pieces.push_back(data.substr(at, 1000));
    std::thread sender([&] {
        peer::SendPieces(c.peer, pieces, 20);
        peer::Close(c.peer);
        c.peer = -1;
    });
    bool allWritten = false;
    int64_t taken = RecvAll(c.mine, pipe, file, kChunk, &allWritten);
    sender.join();
    EXPECT_TRUE(CloseSocketPipe(pipe));
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(taken, (int64_t)data.size());
    EXPECT_TRUE(allWritten);
    EXPECT_TRUE(ReadFile(dir.path() + "o.bin") == data);
}

TEST(CreateSocketPipe, NoneWhileKernelCopiesAreSwitchedOff) {
    SetKernelCopyUnavailable(true);
    EXPECT_EQ(CreateSocketPipe(), nullptr);
    SetKernelCopyUnavailable(false);
    HSOCKETPIPE pipe = CreateSocketPipe();
    EXPECT_NE(pipe, nullptr);
    CloseSocketPipe(pipe);
    CloseSocketPipe(nullptr);
}

} // namespace
