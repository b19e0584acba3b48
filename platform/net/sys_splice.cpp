// Kernel copies for the socket layer: sendfile from a file to a socket, and
// splice from a socket through a pipe into a file, so that file bytes never
// pass through the worker's own memory.
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <unistd.h>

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

// Writes the bytes waiting in the pipe to the file through user memory;
// left counts those still in the pipe.
bool CopyPipeToFile(int pipeRead, int file, size_t& left) {
    char buffer[4096];
    while (left > 0) {
        ssize_t got = read(pipeRead, buffer, left < sizeof buffer ? left : sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        left -= (size_t)got;
        for (ssize_t done = 0; done < got;) {
            ssize_t w = write(file, buffer + done, (size_t)(got - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
    return true;
}

// Empties the pipe of bytes that can no longer go anywhere.
void DiscardPipe(int pipeRead, size_t n) {
    char buffer[4096];
    while (n > 0) {
        ssize_t got = read(pipeRead, buffer, n < sizeof buffer ? n : sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        n -= (size_t)got;
    }
}

// sendfile has no MSG_NOSIGNAL: SIGPIPE is held back from this thread for
// the length of the call, and one that the call raised is taken away.
class NoSigpipe {
  public:
    NoSigpipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        m_blocked = pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old) == 0;
    }
    ~NoSigpipe() {
        if (!m_blocked)
            return;
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none = {0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

  private:
    sigset_t m_pipe, m_old;
    bool m_wasPending = false, m_blocked = false;
};

} // namespace

long SendFile(int sock, int file, size_t length, CopyError* copyError, int* error) {
    *copyError = CopyError::None;
    NoSigpipe quiet;
    size_t sent = 0;
    while (sent < length) {
        ssize_t n = ::sendfile(sock, file, nullptr, length - sent);
        if (n > 0) {
            sent += (size_t)n;
            continue;
        }
        if (n == 0)
            break; // the end of the file
        if (errno == EINTR)
            continue;
        if (sent == 0 && RefusesKernelCopy(errno))
            return Failed(CopyError::Unsupported, copyError, error);
        // sendfile does not say which side failed; a file read error is the
        // rare one.
        return Failed(errno == EIO ? CopyError::Read : CopyError::Write, copyError, error);
    }
    return (long)sent;
}

bool MakePipe(int fds[2]) {
    return ::pipe2(fds, O_CLOEXEC) == 0;
}

void ClosePipe(const int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

long SpliceToFile(int sock, const int pipe[2], int file, size_t length, CopyError* copyError,
                  bool* fileRefused, int* error) {
    *copyError = CopyError::None;
    ssize_t taken;
    do {
        taken = ::splice(sock, nullptr, pipe[1], nullptr, length, SPLICE_F_MOVE);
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

    // Whatever the socket gave is in the pipe now: it goes to the file,
    // whatever happens to the connection meanwhile.
    size_t left = (size_t)taken;
    while (left > 0) {
        ssize_t n =
            *fileRefused ? -1 : ::splice(pipe[0], nullptr, file, nullptr, left, SPLICE_F_MOVE);
        if (n > 0) {
            left -= (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR && !*fileRefused)
            continue;
        if (*fileRefused || (n < 0 && RefusesKernelCopy(errno))) {
            *fileRefused = true;
            if (CopyPipeToFile(pipe[0], file, left))
                break;
        }
        int saved = n < 0 ? errno : EIO;
        DiscardPipe(pipe[0], left);
        errno = saved;
        Failed(CopyError::Write, copyError, error);
        break;
    }
    return (long)taken;
}

} // namespace sysnet
