// SPDX-License-Identifier: MIT
// File bytes sent by the system: sendfile from the file to the socket.
#include "platform/net/socket_call.h"
#include "platform/net/sys_net.h"

using sockcall::Fail;

int TransmitFileChunk(SOCKET s, FILE* file, int length) {
    if (!file || length < 0)
        return Fail(WSAEFAULT);
    const int fd = fileno(file);
    if (fd < 0)
        return Fail(WSAEOPNOTSUPP);
    long n;
    int error = 0;
    sysnet::CopyError copyError;
    {
        sockcall::Pinned pin(s);
        if (pin.fd() < 0)
            return Fail(WSAENOTSOCK);
        // Corked, a piece goes out in whole segments and the next one joins
        // its tail: the cork stays on until the sender's end (shutdown) or
        // the close sends what is left.
        int corkError = 0;
        sysnet::SetCork(pin.fd(), true, &corkError);
        n = sysnet::SendFile(pin.fd(), fd, (size_t)length, &copyError, &error);
        if (n < 0 && copyError == sysnet::CopyError::Unsupported)
            sysnet::SetCork(pin.fd(), false, &corkError);
    }
    if (n < 0)
        return Fail(copyError != sysnet::CopyError::Unsupported && sockhandles::IsClosed(s)
                        ? WSAEINTR
                        : error);
    return (int)n;
}
