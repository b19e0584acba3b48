// SPDX-License-Identifier: MIT
// A peer faster than nc for scripts/run-bench, so that a row measures the
// program and not the tool at the other end.
//
//   bench_peer send ADDR PORT FILE  connects and sends FILE with sendfile,
//                                   then waits until the receiver closes
//   bench_peer offer ADDR PORT FILE sends as any sender of a file does: the
//                                   header from memory, then FILE with
//                                   sendfile (its pages then lie in the
//                                   stream as the program's do)
//   bench_peer sink ADDR PORT FILE  accepts one connection and splices
//                                   everything it brings into FILE
//
// Each prints the CPU seconds it used (user and system) once done.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kPiece = 1 << 20;

sockaddr_in Address(const char* addr, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, addr, &a.sin_addr);
    return a;
}

int PrintCpu() {
    rusage use;
    getrusage(RUSAGE_SELF, &use);
    std::printf("%.3f\n", (double)use.ru_utime.tv_sec + (double)use.ru_utime.tv_usec / 1e6 +
                              (double)use.ru_stime.tv_sec + (double)use.ru_stime.tv_usec / 1e6);
    return 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_peer: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int Send(const sockaddr_in& a, const char* path, bool withHeader) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0)
        return Fail(path);
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || connect(s, (const sockaddr*)&a, sizeof a) != 0)
        return Fail("connect");
    if (withHeader) {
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
    // The receiver closes once it has stored everything.
    shutdown(s, SHUT_WR);
    char c;
    while (recv(s, &c, 1, 0) > 0) {
    }
    close(s);
    close(file);
    return PrintCpu();
}

int Sink(const sockaddr_in& a, const char* path) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (listener < 0 || bind(listener, (const sockaddr*)&a, sizeof a) != 0 ||
        listen(listener, 1) != 0)
        return Fail("listen");
    int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int fds[2];
    if (s < 0 || out < 0 || pipe2(fds, O_CLOEXEC) != 0)
        return Fail("accept");
    fcntl(fds[1], F_SETPIPE_SZ, (int)kPiece);
    for (;;) {
        ssize_t n = splice(s, nullptr, fds[1], nullptr, kPiece, SPLICE_F_MOVE);
        if (n == 0)
            break;
        if (n < 0)
            return Fail("splice from the socket");
        while (n > 0) {
            ssize_t w = splice(fds[0], nullptr, out, nullptr, (size_t)n, SPLICE_F_MOVE);
            if (w <= 0)
                return Fail("splice into the file");
            n -= w;
        }
    }
    close(out);
    close(s);
    close(listener);
    return PrintCpu();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_peer send|offer|sink ADDR PORT FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    const sockaddr_in a = Address(argv[2], std::atoi(argv[3]));
    if (mode == "send" || mode == "offer")
        return Send(a, argv[4], mode == "offer");
    if (mode == "sink")
        return Sink(a, argv[4]);
    return 2;
}
