// SPDX-License-Identifier: MIT
// The socket layer's seam as the program links it: each call is the host's
// own (sys_net.h). The tests link platform/testing/net/seam.cpp instead.
#include "platform/net/sys_net.h"

namespace sysnet {

// Forwards the socket layer's system-facing calls to their host:: twins with arguments and results
// unchanged, and keeps no state, so blocking and error reporting are exactly those of the host
// code.
int TcpSocket(int* error) {
    return host::TcpSocket(error);
}

int Accept(int fd, Endpoint* peer, int* error) {
    return host::Accept(fd, peer, error);
}

int Connect(int fd, Endpoint remote, unsigned limitMs, int* error) {
    return host::Connect(fd, remote, limitMs, error);
}

long Recv(int fd, void* buffer, size_t length, int* error) {
    return host::Recv(fd, buffer, length, error);
}

int SetReceiveTimeout(int fd, unsigned milliseconds, int* error) {
    return host::SetReceiveTimeout(fd, milliseconds, error);
}

// sockhandles::Close calls this with its table lock held, so nothing here may call back into the
// handle table.
void Shutdown(int fd) {
    host::Shutdown(fd);
}

void Close(int fd) {
    host::Close(fd);
}

int Resolve(const char* name, uint32_t* addresses, int max, int* error) {
    return host::Resolve(name, addresses, max, error);
}

int Startup() {
    return host::Startup();
}

void Cleanup() {
    host::Cleanup();
}

// The failure reason travels in errno, which SendFile reads next, so nothing may disturb errno
// between the host call and the return.
long SendFileCall(int sock, int file, size_t count) {
    return host::SendFileCall(sock, file, count);
}

bool MakePipe(int fds[2]) {
    return host::MakePipe(fds);
}

int AwaitBytes(int sock, int* error) {
    return host::AwaitBytes(sock, error);
}

long SpliceFromSocket(int sock, int pipeWrite, size_t length, CopyError* copyError, int* error) {
    return host::SpliceFromSocket(sock, pipeWrite, length, copyError, error);
}

} // namespace sysnet
