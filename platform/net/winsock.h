// SPDX-License-Identifier: MIT
// Winsock over POSIX sockets: handles of the layer's own (never 0, never
// reused within a run), Winsock error numbers, no SIGPIPE.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/base/base.h"
#include "platform/net/socket_handle.h"

#define AF_INET 2
#define SOCK_STREAM 1
#define IPPROTO_TCP 6

#define SOL_SOCKET 0xffff
#define SO_KEEPALIVE 0x0008
#define SO_LINGER 0x0080
#define SO_RCVTIMEO 0x1006
// IPPROTO_TCP options: keepalive timing, in seconds.
#define TCP_KEEPALIVE 3
#define TCP_KEEPCNT 16
#define TCP_KEEPINTVL 17
// At level IPPROTO_TCP: a DWORD of seconds after which a connect that has no
// answer gives up with WSAETIMEDOUT; 0 leaves it to the system.
#define TCP_MAXRT 5
// The layer's own, at level IPPROTO_TCP on a listening socket: a DWORD of
// seconds; accept hands out a connection only once its first bytes have
// come, or once it has been silent about that long; 0 hands each out at once.
#define TCP_DEFER_ACCEPT 0x7f01

// shutdown: which directions end.
#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_NONE ((ULONG)0xffffffff)
// The longest queue of connections the system allows a listener.
#define SOMAXCONN 0x7fffffff

// ---- Addresses ----
struct in_addr {
    ULONG s_addr; // network byte order
};

struct sockaddr {
    unsigned short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    unsigned short sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16, "Winsock address size");

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]

inline unsigned short htons(unsigned short host) {
    return (unsigned short)(((host & 0xff) << 8) | ((host >> 8) & 0xff));
}

// SO_LINGER's value: l_onoff 1 with l_linger 0 makes the close of the socket
// end the connection with a reset; l_onoff 0 closes it in order.
struct linger {
    unsigned short l_onoff;
    unsigned short l_linger;
};

// ---- Start-up ----
#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Returns 0, or the error number (also left for WSAGetLastError).
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
// The error of this thread's latest failed socket call.
int WSAGetLastError();

// ---- Sockets ----
SOCKET socket(int af, int type, int protocol);
// A listening socket is bound with address reuse, as Winsock rebinds over
// connections that are still in TIME_WAIT.
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
int connect(SOCKET s, const sockaddr* name, int nameLength);
// Returns the bytes read, 0 when the peer has closed, SOCKET_ERROR on failure.
int recv(SOCKET s, char* buffer, int length, int flags);
// Sends every byte or fails; never raises SIGPIPE.
int send(SOCKET s, const char* buffer, int length, int flags);
// Socket options: SO_KEEPALIVE (a BOOL) has the system probe an idle
// connection so that a vanished peer ends it; SO_RCVTIMEO (a DWORD of
// milliseconds, 0 for none) makes a recv that waits that long for a byte fail
// with WSAETIMEDOUT, and a listener passes it on to the connections it
// accepts (its own accept still waits for ever); SO_LINGER (a linger) with l_onoff 1 and l_linger 0
// makes closesocket reset the connection, also when it wakes another thread's recv on the socket
// (the peer sees no orderly end first; a send blocked on such a socket is not woken), and l_onoff 0
// makes it close in order again; a listener passes it on to the connections it accepts. At
// IPPROTO_TCP, each a DWORD: TCP_KEEPALIVE, the seconds a connection stays idle before the first
// probe; TCP_KEEPINTVL, the seconds between probes; TCP_KEEPCNT, the unanswered probes that end it;
// TCP_MAXRT, the seconds that bound the connect; TCP_DEFER_ACCEPT (above). Other levels and options
// fail with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int optionName, const char* optionValue, int optionLength);
// The address and port of the connected peer; WSAENOTCONN when there is none.
int getpeername(SOCKET s, sockaddr* name, int* nameLength);
// Ends one or both directions of a connection; with SD_SEND the peer reads
// the end of the stream after the last byte sent, and this side can still
// read what the peer sends until it closes.
int shutdown(SOCKET s, int how);
// The layer's own: of the bytes sent on a connection, how many its peer has
// not yet acknowledged (*unacknowledged: those still queued included; 0 once
// the peer's system has every byte) and how many have not yet left this
// computer (*unsent); an end marked by shutdown counts as one byte. Returns
// 0, or SOCKET_ERROR when the socket cannot say (closed, say).
int WSAGetSendQueue(SOCKET s, DWORD* unacknowledged, DWORD* unsent);
// Closes a socket from any thread; a recv or send blocked on it fails at once.
// Closing a handle that is already closed fails harmlessly.
int closesocket(SOCKET s);

// ---- Files over sockets, copied by the system ----
// These move file bytes without passing them through the caller's memory.
// A call that fails with WSAEOPNOTSUPP moved nothing: this socket or file
// cannot be copied so, and the caller goes on with recv/send and its own
// reads and writes.

// Sends up to length bytes of the file from its current position and
// advances it past them: returns the bytes sent (fewer only at the end of the
// file, 0 there), or SOCKET_ERROR when the read or the send failed, in which
// case the bytes of this call count as not sent. The socket is corked from
// the first piece on, so that pieces go out in whole segments: what is sent
// after them may wait for a full segment, until shutdown(SD_SEND) or the
// close sends the rest at once (or the system's limit of a fraction of a
// second passes).
int TransmitFileChunk(SOCKET s, FILE* file, int length);

// The pipes of one receive, for RecvFileChunk; null when none can be made.
// The receives share a few pipes, each lent to one call at a time, so that
// a receive waiting for bytes holds none.
typedef struct SocketPipe* HSOCKETPIPE;
// Past this many bytes a receive's writes into its file run on a thread of
// the pipe's own, beside the reads from the connection, while few others do.
#define SOCKETPIPE_THREAD_AFTER (4 << 20)
// The most descriptors the pipes of every receive together ever hold.
#define SOCKETPIPE_MAX_DESCRIPTORS 128
HSOCKETPIPE CreateSocketPipe();
// Waits until every byte taken through the pipe is in the file, then
// releases the pipe: TRUE when they all were written (a null pipe too).
BOOL CloseSocketPipe(HSOCKETPIPE pipe);

// From now on the pipe takes no byte from the connection past the first
// `bytes` in all (counted from its creation); without a limit it takes what
// comes. A call once they are taken and reported fails with WSAEMSGSIZE.
void SetSocketPipeLimit(HSOCKETPIPE pipe, int64_t bytes);

// Takes bytes arriving on the socket and writes them, in order, to the file
// at its current position; one pipe serves one file. Returns how many were
// taken, at most length, 0 when the peer has closed, SOCKET_ERROR when the
// read failed (after a Stop too). A call may take more than it reports, up
// to the pipe's size: the next calls report those first, so that the counts
// add up to every byte taken before an end or an error is reported.
// *written is FALSE once a write into the file has failed; the bytes after
// it are dropped. Bytes may still be on their way into the file when a call
// returns: CloseSocketPipe waits for them. A file that cannot be written
// this way still gets the bytes of the read that found out; once they are
// reported, the next call fails with WSAEOPNOTSUPP. Past
// SOCKETPIPE_THREAD_AFTER bytes each read waits a few milliseconds for a
// batch of bytes to queue (an end, a reset or a close ends the wait at
// once), so that a slow link wakes the caller seldom; CloseSocketPipe ends
// that for the socket.
int RecvFileChunk(SOCKET s, HSOCKETPIPE pipe, FILE* file, int length, BOOL* written);

// ---- Names ----
// Dotted IPv4 text to an address in network byte order; INADDR_NONE when the
// text is no address (which "255.255.255.255" cannot be told apart from).
ULONG inet_addr(const char* text);
// IPv4 addresses of a host name. The answer belongs to the calling thread and
// stays valid until its next call. Null when nothing is found.
hostent* gethostbyname(const char* name);
// gethostbyname for the connection s is about to make: it fails with WSAEINTR
// as soon as s is closed (by Stop), however long the lookup itself takes. The
// lookup then ends on its own in the background and its answer is dropped.
hostent* WSAGetHostByNameWhileOpen(SOCKET s, const char* name);

// ---- Error numbers ----
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004
