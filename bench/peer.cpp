// SPDX-License-Identifier: MIT
// Peers faster than nc for scripts/run-bench, so that a row measures the
// program and not the tool at the other end: the ceilings it is held to.
//
//   bench_peer send ADDR PORT FILE   connects and sends FILE with sendfile,
//                                    then waits until the receiver closes
//   bench_peer offer ADDR PORT FILE  sends as any sender of a file does: the
//                                    header from memory, then FILE with
//                                    sendfile (its pages then lie in the
//                                    stream as the program's do), all of it
//                                    corked until the end
//   bench_peer sink ADDR PORT FILE [BYTES]
//                                    accepts one connection and splices
//                                    everything it brings into FILE, one
//                                    thread reading from the socket and one
//                                    writing into the file through a ring of
//                                    pipes, with room for BYTES set aside
//                                    first where the file's room is a disk's
//   bench_peer loop ADDR PORT FILE   the plain splice loop: one thread, one
//                                    pipe, each read written before the next
//
// Each prints the CPU seconds it used (user and system) once done; sink and
// loop print the bytes they took after them.
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace {

const size_t kPiece = 1 << 20;
constexpr int kRing = 4;

sockaddr_in Address(const char* addr, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, addr, &a.sin_addr);
    return a;
}

int PrintCpu(long long bytes = -1) {
    rusage use;
    getrusage(RUSAGE_SELF, &use);
    std::printf("%.3f", (double)use.ru_utime.tv_sec + (double)use.ru_utime.tv_usec / 1e6 +
                            (double)use.ru_stime.tv_sec + (double)use.ru_stime.tv_usec / 1e6);
    if (bytes >= 0)
        std::printf(" %lld", bytes);
    std::printf("\n");
    return 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_peer: %s: %s\n", what, std::strerror(errno));
    return 1;
}

void Cork(int s, int on) {
    setsockopt(s, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

int Send(const sockaddr_in& a, const char* path, bool asSender) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0)
        return Fail(path);
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || connect(s, (const sockaddr*)&a, sizeof a) != 0)
        return Fail("connect");
    if (asSender) {
        Cork(s, 1);
        const char* slash = std::strrchr(path, '/');
        const std::string header = std::string("Filename:") + (slash ? slash + 1 : path) +
                                   "\nFile-size:" + std::to_string((long long)st.st_size) + "\n\n";
        if (send(s, header.data(), header.size(), MSG_NOSIGNAL) != (ssize_t)header.size())
            return Fail("send the header");
    }
    for (off_t left = st.st_size; left > 0;) {
        ssize_t n = sendfile(s, file, nullptr, (size_t)left < kPiece ? (size_t)left : kPiece);
        if (n <= 0)
            return Fail("sendfile");
        left -= n;
    }
    if (asSender)
        Cork(s, 0);
    // The receiver closes once it has stored everything.
    shutdown(s, SHUT_WR);
    char c;
    while (recv(s, &c, 1, 0) > 0) {
    }
    close(s);
    close(file);
    return PrintCpu();
}

int AcceptOne(const sockaddr_in& a) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (listener < 0 || bind(listener, (const sockaddr*)&a, sizeof a) != 0 ||
        listen(listener, 1) != 0)
        return -1;
    int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return s;
}

// Room for bytes set aside at once, as a receiver that knows the size may;
// not where the room is memory (it would fill every page before a byte).
void SetAside(int out, long long bytes) {
    struct statfs storage;
    if (bytes <= 0 || fstatfs(out, &storage) != 0 || storage.f_type == TMPFS_MAGIC ||
        storage.f_type == RAMFS_MAGIC)
        return;
    fallocate(out, FALLOC_FL_KEEP_SIZE, 0, (off_t)bytes);
}

// The writer's half of the sink: each pipe of the ring in turn, as the
// reader hands them over.
struct Ring {
    int fds[kRing][2];
    size_t handed[kRing] = {};
    bool done = false, failed = false;
    std::mutex lock;
    std::condition_variable changed;
};

void WriteRing(Ring* ring, int out) {
    for (int p = 0;; p = (p + 1) % kRing) {
        size_t n;
        {
            std::unique_lock<std::mutex> hold(ring->lock);
            ring->changed.wait(hold, [&] { return ring->handed[p] > 0 || ring->done; });
            n = ring->handed[p];
        }
        if (n == 0)
            return;
        while (n > 0) {
            ssize_t w = splice(ring->fds[p][0], nullptr, out, nullptr, n, SPLICE_F_MOVE);
            if (w <= 0) {
                std::lock_guard<std::mutex> hold(ring->lock);
                ring->failed = true;
                return;
            }
            n -= (size_t)w;
        }
        {
            std::lock_guard<std::mutex> hold(ring->lock);
            ring->handed[p] = 0;
        }
        ring->changed.notify_all();
    }
}

int Sink(const sockaddr_in& a, const char* path, long long reserve) {
    int s = AcceptOne(a);
    int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s < 0 || out < 0)
        return Fail("accept");
    SetAside(out, reserve);
    Ring ring;
    for (auto& fds : ring.fds) {
        if (pipe2(fds, O_CLOEXEC) != 0)
            return Fail("pipe");
        fcntl(fds[1], F_SETPIPE_SZ, (int)kPiece);
    }
    std::thread writer(WriteRing, &ring, out);
    long long total = 0;
    bool failed = false;
    for (int p = 0;; p = (p + 1) % kRing) {
        {
            std::unique_lock<std::mutex> hold(ring.lock);
            ring.changed.wait(hold, [&] { return ring.handed[p] == 0 || ring.failed; });
            if (ring.failed)
                break;
        }
        ssize_t n = splice(s, nullptr, ring.fds[p][1], nullptr, kPiece, SPLICE_F_MOVE);
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        total += n;
        {
            std::lock_guard<std::mutex> hold(ring.lock);
            ring.handed[p] = (size_t)n;
        }
        ring.changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(ring.lock);
        ring.done = true;
    }
    ring.changed.notify_all();
    writer.join();
    if (failed || ring.failed)
        return Fail("splice");
    close(out);
    close(s);
    return PrintCpu(total);
}

int Loop(const sockaddr_in& a, const char* path) {
    int s = AcceptOne(a);
    int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int fds[2];
    if (s < 0 || out < 0 || pipe2(fds, O_CLOEXEC) != 0)
        return Fail("accept");
    fcntl(fds[1], F_SETPIPE_SZ, (int)kPiece);
    long long total = 0;
    for (;;) {
        ssize_t n = splice(s, nullptr, fds[1], nullptr, kPiece, SPLICE_F_MOVE);
        if (n == 0)
            break;
        if (n < 0)
            return Fail("splice from the socket");
        total += n;
        while (n > 0) {
            ssize_t w = splice(fds[0], nullptr, out, nullptr, (size_t)n, SPLICE_F_MOVE);
            if (w <= 0)
                return Fail("splice into the file");
            n -= w;
        }
    }
    close(out);
    close(s);
    return PrintCpu(total);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: bench_peer send|offer|sink|loop ADDR PORT FILE [BYTES]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const sockaddr_in a = Address(argv[2], std::atoi(argv[3]));
    if (mode == "send" || mode == "offer")
        return Send(a, argv[4], mode == "offer");
    if (mode == "sink")
        return Sink(a, argv[4], argc == 6 ? std::atoll(argv[5]) : 0);
    if (mode == "loop")
        return Loop(a, argv[4]);
    return 2;
}
