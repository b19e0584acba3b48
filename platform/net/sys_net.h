// SPDX-License-Identifier: MIT
// The POSIX side of the socket layer, behind plain types so that the Winsock
// names and the system's socket names never meet in one file. Every call
// returns -1 on failure and leaves a Winsock error number in *error.
//
// The calls marked [seam] are where the layer meets the system: the program
// links their plain definitions (seam.cpp, each calling its host:: twin at the
// end of this file); the tests link the testing library's instead
// (platform/testing/net/), which can make them fail or wait on a test clock and
// otherwise call the same host:: code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sysnet {

// An IPv4 endpoint, both fields in network byte order.
struct Endpoint {
    uint32_t address;
    uint16_t port;
};

// [seam]
int TcpSocket(int* error);
// Binds with SO_REUSEADDR.
int Bind(int fd, Endpoint local, int* error);
int Listen(int fd, int backlog, int* error);
// [seam]
int Accept(int fd, Endpoint* peer, int* error);
// [seam] limitMs: give up after this long without an answer (WSAETIMEDOUT);
// 0 waits as long as the system does.
int Connect(int fd, Endpoint remote, unsigned limitMs, int* error);
// Ends the sending direction: the peer reads the end of the stream after
// every byte sent, a corked tail too.
int ShutdownSend(int fd, int* error);
// Of the bytes written to the connection, those the peer has not
// acknowledged yet (queued ones included) and those not sent yet; a marked
// end of the stream counts as one.
int SendQueue(int fd, long* unacknowledged, long* unsent, int* error);
// TCP_CORK: while on, bytes sent wait until they fill whole segments (or the
// cork comes off, the sending direction ends, or the system's short limit
// passes). 0 on success.
int SetCork(int fd, bool on, int* error);
// [seam] Bytes read, 0 at end of stream; retries interrupted calls.
long Recv(int fd, void* buffer, size_t length, int* error);
// Sends every byte (MSG_NOSIGNAL); 0 on success.
int SendAll(int fd, const void* buffer, size_t length, int* error);
// SO_KEEPALIVE on or off.
enum class KeepAliveTiming { Idle, Interval, Count };
// TCP_KEEPIDLE, TCP_KEEPINTVL or TCP_KEEPCNT (seconds, or probes).
int SetKeepAliveTiming(int fd, KeepAliveTiming which, unsigned value, int* error);
int SetKeepAlive(int fd, bool on, int* error);
// TCP_DEFER_ACCEPT: the listener hands out a connection once data has come
// on it, or after about that many seconds (0: at once).
int SetAcceptWithData(int fd, unsigned seconds, int* error);
// The connected peer's endpoint.
int PeerName(int fd, Endpoint* peer, int* error);
// SO_LINGER with a time of 0: resets true makes the close reset the
// connection; false closes it in order.
int SetResetOnClose(int fd, bool resets, int* error);
// [seam] SO_RCVTIMEO: a read that waits milliseconds for a byte fails with
// WSAETIMEDOUT; 0 waits for ever.
int SetReceiveTimeout(int fd, unsigned milliseconds, int* error);
// SO_RCVLOWAT: a read of the socket, and a wait for it, wakes only once this
// many bytes have queued (or the stream ends, fails or is shut down); 1 is
// the system's own. 0 on success.
int SetReadLowWater(int fd, int bytes, int* error);
// The most bytes a segment of the connection carries (TCP_MAXSEG); the
// smallest any carries when the system does not say.
int SegmentSize(int fd);
// The bytes the socket's receive buffer may hold now (SO_RCVBUF); 0 when
// the system does not say.
int ReceiveBufferSize(int fd);
// Waits at most milliseconds until the socket is readable under its low
// water mark. True when it was so at once, without a wait.
bool WaitReadable(int fd, int milliseconds);
// [seam] Wakes every call blocked on the descriptor; the descriptor stays
// open. A socket set to reset on its close sends nothing: only the calls that
// read from it (or accept on it) are woken.
void Shutdown(int fd);
// [seam]
void Close(int fd);

// [seam] Up to max IPv4 addresses of a host name into addresses (network order).
// Returns how many, or -1 with a Winsock resolver error number.
int Resolve(const char* name, uint32_t* addresses, int max, int* error);

// The Winsock number for an errno value.
int WsaErrorFromErrno(int errnoValue);

// [seam] The socket layer starts (WSAStartup) and ends (WSACleanup): the host
// needs nothing for either. Startup returns 0 or a Winsock error number.
int Startup();
void Cleanup();

} // namespace sysnet

// ---- Kernel copies between sockets, pipes and files ----
namespace sysnet {

// What a kernel copy reports besides the bytes it moved.
enum class CopyError {
    None,
    Unsupported, // this socket or file cannot take part; nothing was moved
    Read,        // the socket (or the file, when sending) failed
    Write,       // the file (or the socket, when sending) failed
};

// Sends up to length bytes of the file from its current offset, advancing
// it; returns the bytes sent, fewer only at the end of the file. -1 with
// *copyError and *error set when it fails; bytes sent before a failure are
// not reported.
long SendFile(int sock, int file, size_t length, CopyError* copyError, int* error);
// [seam] One sendfile system call of up to count bytes: the bytes it sent, or
// -1 with errno set.
long SendFileCall(int sock, int file, size_t count);

// [seam] A pipe for moving socket bytes into files: read end, write end.
bool MakePipe(int fds[2]);
void ClosePipe(const int fds[2]);
// The bytes the pipe holds when full; 0 when the system does not say.
size_t PipeCapacity(const int fds[2]);
// Asks for a pipe of bytes capacity; the capacity it has afterwards (the
// system may refuse, keeping the old one).
size_t GrowPipe(const int fds[2], size_t bytes);

// [seam] Waits until the socket has a byte for the reader, or its end, within
// the socket's receive timeout, and takes nothing: 1 when bytes wait, 0 at
// the end of the stream, -1 when the wait failed (WSAETIMEDOUT when the
// timeout passed).
int AwaitBytes(int sock, int* error);
// [seam] Moves up to length bytes arriving on the socket into the pipe, waiting
// only until some arrive or there is room for some. Returns the bytes taken,
// 0 at end of stream, -1 when the read failed (CopyError::Read, or
// Unsupported when this socket cannot splice; nothing was taken then).
long SpliceFromSocket(int sock, int pipeWrite, size_t length, CopyError* copyError, int* error);

// Writes length bytes waiting in the pipe into the file at its current
// offset. A file that refuses to splice gets them by plain writes and
// *fileRefused is set. After a failed write the rest of them are read and
// dropped, so that the pipe is empty on every return; false then, *error
// set.
bool DrainPipe(int pipeRead, int file, size_t length, bool* fileRefused, int* error);
// Reads length bytes waiting in the pipe and drops them.
void DiscardPipe(int pipeRead, size_t length);

} // namespace sysnet

// ---- The host's code behind each [seam] call ----
namespace sysnet::host {

int TcpSocket(int* error);
int Accept(int fd, Endpoint* peer, int* error);
int Connect(int fd, Endpoint remote, unsigned limitMs, int* error);
long Recv(int fd, void* buffer, size_t length, int* error);
int SetReceiveTimeout(int fd, unsigned milliseconds, int* error);
void Shutdown(int fd);
void Close(int fd);
int Resolve(const char* name, uint32_t* addresses, int max, int* error);
int Startup();
void Cleanup();
long SendFileCall(int sock, int file, size_t count);
bool MakePipe(int fds[2]);
int AwaitBytes(int sock, int* error);
long SpliceFromSocket(int sock, int pipeWrite, size_t length, CopyError* copyError, int* error);

} // namespace sysnet::host
