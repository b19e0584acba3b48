// SPDX-License-Identifier: MIT
// Many transfers at once, for scripts/run-bench.
//
//   bench_many send N PORT DIR [BYTES [AT_ONCE [PID]]]
//       sends N files of BYTES (1 MiB) to 127.0.0.1:PORT, each over its own
//       connection with a header, in 20480-byte writes. AT_ONCE 0 (the
//       default) opens every connection at once, one thread each; otherwise
//       AT_ONCE threads send one file after another. Each waits until the
//       receiver has closed its end.
//   bench_many epoll N PORT DIR [BYTES [AT_ONCE [PID]]]
//       the same files from one thread that keeps AT_ONCE connections going
//       at a time through epoll (0: all of them), as an event-driven client
//       does: no thread of its own hides what each file costs the receiver.
//   Both print the seconds, the most threads that process PID had beyond
//   those it had at the start (its live receives; -1 without PID), the
//   transfers that failed (a connection refused, reset or closed early) and
//   the files in DIR that are missing or wrong once all have ended.
//   bench_many serve N PORT DIR [safe]
//       the bare receiver to compare with: one thread per connection
//       reading 20480-byte chunks into a file in DIR, ending after N
//       connections; prints "listening PID" once it listens, and at the end
//       its peak memory (KiB) and its CPU seconds. With safe it takes the
//       steps a receiver must take to keep what it reports received: each
//       file goes to a hidden temporary file (made through one descriptor
//       of DIR held for the whole run), is flushed with fdatasync, takes
//       its name by renameat only once every announced byte is there, and
//       the directory is flushed after the rename.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

size_t s_fileSize = 1 << 20;
const size_t kChunk = 20480;

std::string Name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "many%05d.bin", i);
    return name;
}

// One pseudo-random block of s_fileSize for every file, each 20480-byte chunk of it
// stamped with the file's number and the chunk's, so that a swapped or
// misplaced chunk shows. Made before the clock starts.
std::vector<char> s_base;

void MakeBase() {
    s_base.resize(s_fileSize);
    uint32_t x = 2463534242u;
    for (char& c : s_base) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = (char)(x & 0xff);
    }
}

// Chunk k of file i into out; its length.
size_t Chunk(int i, size_t k, char* out) {
    size_t at = k * kChunk, n = std::min(kChunk, s_fileSize - at);
    std::memcpy(out, s_base.data() + at, n);
    uint32_t stamp[2] = {(uint32_t)i, (uint32_t)k};
    std::memcpy(out, stamp, std::min(n, sizeof stamp));
    return n;
}

bool SendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

std::atomic<int> s_firstError{0};

bool Failed(int fd) {
    int expected = 0;
    s_firstError.compare_exchange_strong(expected, errno);
    if (fd >= 0)
        close(fd);
    return false;
}

bool SendOne(int i, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = fd >= 0 && connect(fd, (sockaddr*)&a, sizeof a) == 0;
    if (!connected)
        return Failed(fd);
    std::string header =
        "Filename:" + Name(i) + "\nFile-size:" + std::to_string(s_fileSize) + "\n\n";
    bool ok = SendAll(fd, header.data(), header.size());
    char chunk[kChunk];
    for (size_t k = 0; ok && k * kChunk < s_fileSize; ++k)
        ok = SendAll(fd, chunk, Chunk(i, k, chunk));
    if (!ok)
        return Failed(fd);
    // The receiver closes once it has stored everything.
    shutdown(fd, SHUT_WR);
    char c;
    ssize_t n;
    while ((n = recv(fd, &c, 1, 0)) > 0) {
    }
    if (n < 0)
        return Failed(fd);
    close(fd);
    return true;
}

bool Check(const std::string& dir, int i) {
    std::vector<char> want(s_fileSize), got(s_fileSize + 1);
    for (size_t k = 0; k * kChunk < s_fileSize; ++k)
        Chunk(i, k, want.data() + k * kChunk);
    int fd = open((dir + "/" + Name(i)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t have = 0;
    ssize_t n;
    while ((n = read(fd, got.data() + have, got.size() - have)) > 0)
        have += (size_t)n;
    close(fd);
    return have == s_fileSize && std::memcmp(want.data(), got.data(), s_fileSize) == 0;
}

void RaiseLimits() {
    rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

int Threads(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = std::fopen(path, "r");
    char line[256];
    int threads = -1;
    while (f && std::fgets(line, sizeof line, f))
        std::sscanf(line, "Threads: %d", &threads);
    if (f)
        std::fclose(f);
    return threads;
}

// The clock, the live receives and the verdict around a run of sends.
template <class Sends> int Measure(int n, const std::string& dir, int pid, Sends sends) {
    MakeBase();
    std::atomic<bool> done{false};
    const int baseline = pid > 0 ? Threads(pid) : 0;
    int peak = baseline;
    std::thread sampler;
    if (pid > 0)
        sampler = std::thread([&] {
            while (!done) {
                peak = std::max(peak, Threads(pid));
                usleep(1000);
            }
        });
    auto start = std::chrono::steady_clock::now();
    const int failed = sends();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    if (sampler.joinable())
        sampler.join();
    int bad = 0;
    for (int i = 0; i < n; ++i)
        bad += Check(dir, i) ? 0 : 1;
    std::printf("%.4f %d %d %d\n", seconds, pid > 0 ? peak - baseline : -1, failed, bad);
    if (failed || bad)
        std::fprintf(stderr, "bench_many: %d transfers failed (first: %s), %d files wrong\n",
                     failed, std::strerror(s_firstError.load()), bad);
    return 0;
}

int Send(int n, int port, const std::string& dir, int atOnce, int pid) {
    return Measure(n, dir, pid, [&] {
        std::atomic<int> failed{0}, next{0};
        std::vector<std::thread> threads;
        if (atOnce <= 0) {
            for (int i = 0; i < n; ++i)
                threads.emplace_back([&, i] {
                    if (!SendOne(i, port))
                        ++failed;
                });
        } else {
            for (int t = 0; t < atOnce; ++t)
                threads.emplace_back([&] {
                    for (int i; (i = next++) < n;)
                        if (!SendOne(i, port))
                            ++failed;
                });
        }
        for (std::thread& t : threads)
            t.join();
        return failed.load();
    });
}

// One transfer of the event-driven client: connect, send the header and the
// file, end the sending side, wait for the receiver's close.
struct Transfer {
    int fd = -1;
    std::string bytes;
    size_t sent = 0;
    bool connected = false;
};

bool StartTransfer(Transfer& t, int i, int port, int poller) {
    t.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (t.fd < 0)
        return Failed(-1);
    t.bytes = "Filename:" + Name(i) + "\nFile-size:" + std::to_string(s_fileSize) + "\n\n";
    const size_t header = t.bytes.size();
    t.bytes.resize(header + s_fileSize);
    for (size_t k = 0; k * kChunk < s_fileSize; ++k)
        Chunk(i, k, t.bytes.data() + header + k * kChunk);
    t.sent = 0;
    t.connected = false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(t.fd, (sockaddr*)&a, sizeof a) != 0 && errno != EINPROGRESS)
        return Failed(t.fd);
    epoll_event e{};
    e.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
    e.data.u32 = (uint32_t)i;
    if (epoll_ctl(poller, EPOLL_CTL_ADD, t.fd, &e) != 0)
        return Failed(t.fd);
    return true;
}

enum class Step { Going, Done, Failed };

// Moves the transfer on as far as its socket lets it.
Step Advance(Transfer& t, uint32_t events, int poller, int i) {
    if (!t.connected && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(t.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            errno = error;
            return Step::Failed;
        }
        t.connected = true;
    }
    while (t.connected && t.sent < t.bytes.size()) {
        ssize_t n = send(t.fd, t.bytes.data() + t.sent, t.bytes.size() - t.sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN)
            return Step::Going;
        if (n <= 0)
            return Step::Failed;
        t.sent += (size_t)n;
        if (t.sent == t.bytes.size()) {
            shutdown(t.fd, SHUT_WR);
            epoll_event e{};
            e.events = EPOLLIN | EPOLLRDHUP;
            e.data.u32 = (uint32_t)i;
            epoll_ctl(poller, EPOLL_CTL_MOD, t.fd, &e);
        }
    }
    if (t.sent < t.bytes.size())
        return (events & (EPOLLERR | EPOLLHUP)) ? Step::Failed : Step::Going;
    char c[256];
    for (;;) {
        ssize_t n = recv(t.fd, c, sizeof c, 0);
        if (n == 0)
            return Step::Done;
        if (n < 0)
            return errno == EAGAIN ? Step::Going : Step::Failed;
    }
}

int SendByEvents(int n, int port, const std::string& dir, int atOnce, int pid) {
    return Measure(n, dir, pid, [&] {
        const int window = atOnce <= 0 || atOnce > n ? n : atOnce;
        int poller = epoll_create1(EPOLL_CLOEXEC);
        std::vector<Transfer> transfers((size_t)n);
        int next = 0, running = 0, failed = 0;
        auto startNext = [&] {
            while (running < window && next < n) {
                int i = next++;
                if (StartTransfer(transfers[(size_t)i], i, port, poller))
                    ++running;
                else
                    ++failed;
            }
        };
        startNext();
        std::vector<epoll_event> events(1024);
        while (running > 0) {
            int ready = epoll_wait(poller, events.data(), (int)events.size(), -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;
            for (int k = 0; k < ready; ++k) {
                const int i = (int)events[(size_t)k].data.u32;
                Transfer& t = transfers[(size_t)i];
                Step step = Advance(t, events[(size_t)k].events, poller, i);
                if (step == Step::Going)
                    continue;
                if (step == Step::Failed) {
                    Failed(-1);
                    ++failed;
                }
                close(t.fd);
                t.fd = -1;
                std::string().swap(t.bytes);
                --running;
            }
            startNext();
        }
        close(poller);
        return failed;
    });
}

// The header's name and size, and where its data begins; false when it is
// not complete in the bytes gathered.
bool ParseHeader(const char* buffer, size_t gathered, std::string* file, long long* size,
                 const char** data) {
    const char* end = (const char*)memmem(buffer, gathered, "\n\n", 2);
    const char* name = end ? (const char*)memmem(buffer, gathered, "Filename:", 9) : nullptr;
    const char* length = end ? (const char*)memmem(buffer, gathered, "File-size:", 10) : nullptr;
    if (!name || name > end)
        return false;
    file->assign(name + 9, (const char*)std::memchr(name, '\n', (size_t)(end + 2 - name)));
    *size = length && length < end ? std::atoll(length + 10) : -1;
    *data = end + 2;
    return true;
}

// Gathers the header into buffer; its length, 0 when the peer ended first.
size_t GatherHeader(int fd, char* buffer, size_t size) {
    size_t gathered = 0;
    while (gathered < size && !memmem(buffer, gathered, "\n\n", 2)) {
        ssize_t n = recv(fd, buffer + gathered, size - gathered, 0);
        if (n <= 0)
            return 0;
        gathered += (size_t)n;
    }
    return gathered;
}

std::atomic<unsigned> s_hiddenCount{0};

// The safe receive: a hidden file in the directory, flushed, then renamed
// over the name once whole, and the directory flushed after it.
void ReceiveSafely(int fd, int directory) {
    char buffer[kChunk];
    const size_t gathered = GatherHeader(fd, buffer, sizeof buffer);
    std::string file;
    long long size = -1;
    const char* data = nullptr;
    if (gathered && ParseHeader(buffer, gathered, &file, &size, &data) && size > 0) {
        char hidden[64];
        std::snprintf(hidden, sizeof hidden, ".bare-%x-", s_hiddenCount.fetch_add(1));
        const std::string temporary = hidden + file;
        int out = openat(directory, temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out >= 0) {
            size_t rest = (size_t)(buffer + gathered - data);
            long long have = (long long)rest;
            bool ok = rest == 0 || write(out, data, rest) == (ssize_t)rest;
            ssize_t n;
            while (ok && (n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
                ok = write(out, buffer, (size_t)n) == n;
                have += n;
            }
            ok = ok && have == size && fdatasync(out) == 0;
            ok = close(out) == 0 && ok;
            if (ok && renameat(directory, temporary.c_str(), directory, file.c_str()) == 0)
                fsync(directory);
        }
    }
    close(fd);
}

// The plain receive: straight into the file under its name.
void Receive(int fd, const std::string& dir) {
    char buffer[kChunk];
    const size_t gathered = GatherHeader(fd, buffer, sizeof buffer);
    std::string file;
    long long size = -1;
    const char* data = nullptr;
    if (gathered && ParseHeader(buffer, gathered, &file, &size, &data)) {
        int out = open((dir + "/" + file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            size_t rest = (size_t)(buffer + gathered - data);
            bool ok = rest == 0 || write(out, data, rest) == (ssize_t)rest;
            ssize_t n;
            while (ok && (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
                ok = write(out, buffer, (size_t)n) == n;
            close(out);
        }
    }
    close(fd);
}

long PeakKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && std::fgets(line, sizeof line, f))
        std::sscanf(line, "VmHWM: %ld kB", &kib);
    if (f)
        std::fclose(f);
    return kib;
}

double CpuSeconds() {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Serve(int n, int port, const std::string& dir, bool safe) {
    const int directory = safe ? open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (safe && directory < 0) {
        std::perror("bench_many serve");
        return 1;
    }
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (sockaddr*)&a, sizeof a) != 0 || listen(listener, SOMAXCONN) != 0) {
        std::perror("bench_many serve");
        return 1;
    }
    std::printf("listening %d\n", (int)getpid());
    std::fflush(stdout);
    // Detached, as a server's workers are: an ended thread gives its stack
    // back at once.
    std::atomic<int> finished{0};
    for (int i = 0; i < n; ++i) {
        int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            std::perror("bench_many accept");
            return 1;
        }
        std::thread([c, &dir, &finished, directory] {
            if (directory >= 0)
                ReceiveSafely(c, directory);
            else
                Receive(c, dir);
            ++finished;
            finished.notify_one();
        }).detach();
    }
    for (int seen; (seen = finished.load()) < n;)
        finished.wait(seen);
    close(listener);
    if (directory >= 0)
        close(directory);
    std::printf("%ld %.3f\n", PeakKiB(), CpuSeconds());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 8) {
        std::fprintf(stderr, "usage: bench_many send|epoll N PORT DIR [BYTES [AT_ONCE [PID]]]\n"
                             "       bench_many serve N PORT DIR [safe]\n");
        return 2;
    }
    RaiseLimits();
    const std::string mode = argv[1];
    const int n = std::atoi(argv[2]), port = std::atoi(argv[3]);
    if (mode == "serve")
        return Serve(n, port, argv[4], argc > 5 && std::strcmp(argv[5], "safe") == 0);
    if (argc > 5)
        s_fileSize = (size_t)std::atoll(argv[5]);
    if (mode == "send" || mode == "epoll")
        return (mode == "send" ? Send : SendByEvents)(
            n, port, argv[4], argc > 6 ? std::atoi(argv[6]) : 0, argc > 7 ? std::atoi(argv[7]) : 0);
    return 2;
}
