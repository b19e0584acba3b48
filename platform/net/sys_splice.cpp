// SPDX-License-Identifier: MIT
// Kernel copies for the socket layer: sendfile from a file to a socket, and
// splice from a socket through a pipe into a file, so that file bytes never
// pass through the worker's own memory.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/net/sys_net.h"

namespace sysnet {

namespace {

// The errors by which a descriptor says that it cannot take part at all.
bool RefusesKernelCopy(int e) {
    return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP;
}

long Failed(CopyError kind, CopyError* copyError, int* error) {
    *copyError = kind;
    *error =
        kind == CopyError::Unsupported ? WsaErrorFromErrno(EOPNOTSUPP) : WsaErrorFromErrno(errno);
    return -1;
}

// Reads the next bytes of the pipe, at most size and at most left; -1 on a
// failed read.
ssize_t ReadPipe(int pipeRead, char* buffer, size_t size, size_t left) {
    ssize_t got;
    do {
        got = read(pipeRead, buffer, left < size ? left : size);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Writes the bytes of the pipe to the file through user memory; left counts
// those still to go.
bool CopyPipeToFile(int pipeRead, int file, size_t& left) {
    char buffer[16384];
    while (left > 0) {
        ssize_t got = ReadPipe(pipeRead, buffer, sizeof buffer, left);
        if (got <= 0)
            return false;
        left -= (size_t)got;
        if (!descriptors::WriteAll(file, buffer, (size_t)got))
            return false;
    }
    return true;
}

// sendfile has no MSG_NOSIGNAL. SIGPIPE is held back from each sending
// thread once, for the thread's life, rather than around every call; a
// SIGPIPE that a failed call raised is then taken away, so that it neither
// ends the process nor waits for a thread that might unblock it later.
void HoldBackSigpipe() {
    static thread_local bool t_held = false;
    if (t_held)
        return;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    t_held = pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
}

void TakeAwaySigpipe() {
    sigset_t pending;
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) != 1)
        return;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec none = {0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
    }
}

} // namespace

long SendFile(int sock, int file, size_t length, CopyError* copyError, int* error) {
    *copyError = CopyError::None;
    HoldBackSigpipe();
    size_t sent = 0;
    while (sent < length) {
        ssize_t n = SendFileCall(sock, file, length - sent);
        if (n > 0) {
            sent += (size_t)n;
            continue;
        }
        if (n == 0)
            break; // the end of the file
        if (errno == EINTR)
            continue;
        if (errno == EPIPE) {
            const int saved = errno;
            TakeAwaySigpipe();
            errno = saved;
        }
        if (sent == 0 && RefusesKernelCopy(errno))
            return Failed(CopyError::Unsupported, copyError, error);
        // sendfile does not say which side failed; a file read error is the
        // rare one.
        return Failed(errno == EIO ? CopyError::Read : CopyError::Write, copyError, error);
    }
    return (long)sent;
}

long host::SendFileCall(int sock, int file, size_t count) {
    return (long)::sendfile(sock, file, nullptr, count);
}

bool host::MakePipe(int fds[2]) {
    return ::pipe2(fds, O_CLOEXEC) == 0;
}

void ClosePipe(const int fds[2]) {
    descriptors::Release(fds[0]);
    descriptors::Release(fds[1]);
}

size_t PipeCapacity(const int fds[2]) {
    int capacity = ::fcntl(fds[1], F_GETPIPE_SZ);
    return capacity > 0 ? (size_t)capacity : 0;
}

size_t GrowPipe(const int fds[2], size_t bytes) {
    // Refused past the user's pipe limit, or while the pipe holds more than
    // the new size: the capacity read after it says what the pipe holds.
    if (bytes <= (size_t)INT32_MAX)
        ::fcntl(fds[1], F_SETPIPE_SZ, (int)bytes);
    return PipeCapacity(fds);
}

int host::AwaitBytes(int sock, int* error) {
    char byte;
    for (;;) {
        ssize_t n = ::recv(sock, &byte, 1, MSG_PEEK);
        if (n >= 0)
            return n > 0 ? 1 : 0;
        if (errno == EINTR)
            continue;
        // The socket blocks: only its receive timeout ends a wait this way.
        *error = WsaErrorFromErrno(errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno);
        return -1;
    }
}

long host::SpliceFromSocket(int sock, int pipeWrite, size_t length, CopyError* copyError,
                            int* error) {
    *copyError = CopyError::None;
    ssize_t taken;
    do {
        taken = ::splice(sock, nullptr, pipeWrite, nullptr, length, SPLICE_F_MOVE);
    } while (taken < 0 && errno == EINTR);
    if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The socket blocks: only its receive timeout ends a read this way.
        *copyError = CopyError::Read;
        *error = WsaErrorFromErrno(ETIMEDOUT);
        return -1;
    }
    if (taken < 0)
        return Failed(RefusesKernelCopy(errno) ? CopyError::Unsupported : CopyError::Read,
                      copyError, error);
    return (long)taken;
}

void DiscardPipe(int pipeRead, size_t left) {
    char buffer[16384];
    while (left > 0) {
        ssize_t got = ReadPipe(pipeRead, buffer, sizeof buffer, left);
        if (got <= 0)
            return;
        left -= (size_t)got;
    }
}

bool DrainPipe(int pipeRead, int file, size_t length, bool* fileRefused, int* error) {
    size_t left = length;
    while (left > 0) {
        ssize_t n =
            *fileRefused ? -1 : ::splice(pipeRead, nullptr, file, nullptr, left, SPLICE_F_MOVE);
        if (n > 0) {
            left -= (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR && !*fileRefused)
            continue;
        if (*fileRefused || (n < 0 && RefusesKernelCopy(errno))) {
            *fileRefused = true;
            if (CopyPipeToFile(pipeRead, file, left))
                return true;
        }
        // The bytes still in the pipe were taken from the connection but
        // cannot reach the file.
        int saved = n < 0 || *fileRefused ? errno : EIO;
        DiscardPipe(pipeRead, left);
        *error = WsaErrorFromErrno(saved ? saved : EIO);
        return false;
    }
    return true;
}

} // namespace sysnet
