// File bytes sent by the system: sendfile from the file to the socket.
#include "platform/net/net_points.h"
#include "platform/net/socket_handles.h"
#include "platform/net/sys_net.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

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
