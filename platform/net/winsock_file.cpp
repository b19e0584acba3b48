// File bytes over sockets copied by the system: sendfile for sending,
// splice through a pipe of the receive's own for receiving.
#include <atomic>
#include <new>

#include "platform/net/net_points.h"
#include "platform/net/socket_handles.h"
#include "platform/net/sys_net.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

struct SocketPipe {
    int fds[2];
    // The file refused splice once; it is not asked again.
    bool fileRefused;
};

namespace {

int Fail(int error) {
    WsaSetError(error);
    return SOCKET_ERROR;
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
    SocketPipe* pipe = new (std::nothrow) SocketPipe{{-1, -1}, false};
    if (pipe && !sysnet::MakePipe(pipe->fds)) {
        delete pipe;
        pipe = nullptr;
    }
    return pipe;
}

void CloseSocketPipe(HSOCKETPIPE pipe) {
    if (!pipe)
        return;
    sysnet::ClosePipe(pipe->fds);
    delete pipe;
}

int RecvFileChunk(SOCKET s, HSOCKETPIPE pipe, FILE* file, int length, BOOL* written) {
    if (written)
        *written = TRUE;
    if (!pipe || !file || !written || length < 0)
        return Fail(WSAEFAULT);
    if (pipe->fileRefused)
        return Fail(WSAEOPNOTSUPP);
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
        n = sysnet::SpliceToFile(sock, pipe->fds, fd, (size_t)length, &copyError,
                                 &pipe->fileRefused, &error);
        sockhandles::Unpin(s);
    }
    if (copyError == sysnet::CopyError::Write)
        *written = FALSE;
    // After a shutdown a blocked read sees an end of stream; Stop is no end.
    if (n <= 0 && copyError != sysnet::CopyError::Unsupported && sockhandles::IsClosed(s))
        return Fail(WSAEINTR);
    if (n < 0)
        return Fail(error);
    return (int)n;
}
