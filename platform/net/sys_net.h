// The POSIX side of the socket layer, behind plain types so that the Winsock
// names and the system's socket names never meet in one file. Every call
// returns -1 on failure and leaves a Winsock error number in *error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sysnet {

// An IPv4 endpoint, both fields in network byte order.
struct Endpoint {
    uint32_t address;
    uint16_t port;
};

int TcpSocket(int* error);
// Binds with SO_REUSEADDR.
int Bind(int fd, Endpoint local, int* error);
int Listen(int fd, int backlog, int* error);
int Accept(int fd, Endpoint* peer, int* error);
int Connect(int fd, Endpoint remote, int* error);
// Bytes read, 0 at end of stream; retries interrupted calls.
long Recv(int fd, void* buffer, size_t length, int* error);
// Sends every byte (MSG_NOSIGNAL); 0 on success.
int SendAll(int fd, const void* buffer, size_t length, int* error);
// SO_KEEPALIVE on or off.
int SetKeepAlive(int fd, bool on, int* error);
// SO_RCVTIMEO: a read that waits milliseconds for a byte fails with
// WSAETIMEDOUT; 0 waits for ever.
int SetReceiveTimeout(int fd, unsigned milliseconds, int* error);
// Wakes every call blocked on the descriptor; the descriptor stays open.
void Shutdown(int fd);
void Close(int fd);

// Up to max IPv4 addresses of a host name into addresses (network order).
// Returns how many, or -1 with a Winsock resolver error number.
int Resolve(const char* name, uint32_t* addresses, int max, int* error);

// The Winsock number for an errno value.
int WsaErrorFromErrno(int errnoValue);

} // namespace sysnet
