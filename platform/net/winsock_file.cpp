// File bytes over sockets copied by the system: sendfile for sending,
// splice through a pipe of the receive's own for receiving.
#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <unistd.h>

#include "platform/base/thread_points.h"
#include "platform/net/net_points.h"
#include "platform/net/socket_handles.h"
#include "platform/net/sys_net.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

// A receive's pipe. Its first bytes go through to the file within each call;
// once a receive is past kDrainAfter bytes, a thread of the pipe's own writes
// the pipe into the file while the worker takes the next bytes from the
// connection, and the pipe grows, so that both copies run at once.
struct SocketPipe {
    int fds[2];
    // The file refused splice once; it is not asked again.
    bool fileRefused;
    // Bytes one read from the socket may take.
    size_t capacity;
    // Taken from the connection but not yet reported to the caller.
    size_t unreported;
    int64_t taken;
    // A write into the file failed; the bytes after it were dropped.
    std::atomic<bool> writeFailed;
    // The file the drain thread writes, and that thread once it runs.
    int file;
    std::thread drain;
    bool drainTried;
};

namespace {

constexpr int64_t kDrainAfter = 1 << 20;
constexpr size_t kGrownPipe = 1 << 20;

int Fail(int error) {
    WsaSetError(error);
    return SOCKET_ERROR;
}

// Starts the pipe's drain thread writing into file; without one (no thread to
// be had) every call keeps draining the pipe itself.
void StartDrain(SocketPipe* pipe, int file) {
    pipe->drainTried = true;
    if (threadpoints::TakeFailedStart())
        return;
    pipe->file = file;
    try {
        pipe->drain = std::thread([pipe] {
            int error = 0;
            if (!sysnet::DrainPipe(pipe->fds[0], pipe->file, sysnet::kUntilClosed,
                                   &pipe->fileRefused, &error))
                pipe->writeFailed = true;
        });
    } catch (...) {
        return;
    }
    size_t grown = sysnet::GrowPipe(pipe->fds, kGrownPipe);
    if (grown > 0)
        pipe->capacity = grown;
}

} // namespace

int TransmitFileChunk(SOCKET s, FILE* file, int length) {
    if (netpoints::g_kernelCopyOff)
        return Fail(WSAEOPNOTSUPP);
    if (!file || length < 0)
        return Fail(WSAEFAULT);
    const int fd = fileno(file);
    if (fd < 0)
        return Fail(WSAEOPNOTSUPP);
    long n;
    int error = 0;
    sysnet::CopyError copyError;
    {
        int sock = sockhandles::Pin(s);
        if (sock < 0)
            return Fail(WSAENOTSOCK);
        n = sysnet::SendFile(sock, fd, (size_t)length, &copyError, &error);
        sockhandles::Unpin(s);
    }
    if (n < 0)
        return Fail(copyError != sysnet::CopyError::Unsupported && sockhandles::IsClosed(s)
                        ? WSAEINTR
                        : error);
    return (int)n;
}

HSOCKETPIPE CreateSocketPipe() {
    if (netpoints::g_kernelCopyOff)
        return nullptr;
    SocketPipe* pipe = new (std::nothrow) SocketPipe{};
    if (!pipe)
        return nullptr;
    pipe->fds[0] = pipe->fds[1] = pipe->file = -1;
    if (!sysnet::MakePipe(pipe->fds)) {
        delete pipe;
        return nullptr;
    }
    pipe->capacity = sysnet::PipeCapacity(pipe->fds);
    if (pipe->capacity == 0)
        pipe->capacity = 4096; // what every pipe holds at least
    return pipe;
}

BOOL CloseSocketPipe(HSOCKETPIPE pipe) {
    if (!pipe)
        return TRUE;
    // The drain thread writes out what is left, sees the closed write end
    // and ends.
    ::close(pipe->fds[1]);
    if (pipe->drain.joinable())
        pipe->drain.join();
    ::close(pipe->fds[0]);
    BOOL allWritten = pipe->writeFailed ? FALSE : TRUE;
    delete pipe;
    return allWritten;
}

int RecvFileChunk(SOCKET s, HSOCKETPIPE pipe, FILE* file, int length, BOOL* written) {
    if (written)
        *written = TRUE;
    if (!pipe || !file || !written || length < 0)
        return Fail(WSAEFAULT);
    if (pipe->unreported > 0) {
        // Bytes an earlier call took are reported before anything new is read.
        size_t n = pipe->unreported < (size_t)length ? pipe->unreported : (size_t)length;
        pipe->unreported -= n;
        *written = pipe->writeFailed ? FALSE : TRUE;
        return (int)n;
    }
    // While the drain thread runs, only it reads fileRefused.
    if (!pipe->drain.joinable() && pipe->fileRefused)
        return Fail(WSAEOPNOTSUPP);
    const int fd = fileno(file);
    if (fd < 0)
        return Fail(WSAEOPNOTSUPP);
    if (pipe->drain.joinable() && fd != pipe->file)
        return Fail(WSAEFAULT); // a pipe serves the one file it drains into
    if (!pipe->drainTried && pipe->taken >= kDrainAfter)
        StartDrain(pipe, fd);
    const bool draining = pipe->drain.joinable();

    long n;
    int error = 0;
    sysnet::CopyError copyError;
    {
        int sock = sockhandles::Pin(s);
        if (sock < 0)
            return Fail(WSAENOTSOCK);
        n = sysnet::SpliceFromSocket(sock, pipe->fds[1], pipe->capacity, &copyError, &error);
        sockhandles::Unpin(s);
    }
    if (n > 0) {
        pipe->taken += n;
        // Whatever the socket gave is in the pipe now: it goes to the file,
        // whatever happens to the connection meanwhile.
        if (!draining &&
            !sysnet::DrainPipe(pipe->fds[0], fd, (size_t)n, &pipe->fileRefused, &error))
            pipe->writeFailed = true;
        *written = pipe->writeFailed ? FALSE : TRUE;
        size_t reported = (size_t)n < (size_t)length ? (size_t)n : (size_t)length;
        pipe->unreported = (size_t)n - reported;
        return (int)reported;
    }
    // After a shutdown a blocked read sees an end of stream; Stop is no end.
    if (copyError != sysnet::CopyError::Unsupported && sockhandles::IsClosed(s))
        return Fail(WSAEINTR);
    if (n < 0)
        return Fail(error);
    return 0;
}
