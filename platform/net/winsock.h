// Winsock over POSIX sockets: handles of the layer's own (never 0, never
// reused within a run), Winsock error numbers, no SIGPIPE.
#pragma once

#include "platform/base/base.h"
#include "platform/net/socket_handle.h"

#define AF_INET 2
#define SOCK_STREAM 1
#define IPPROTO_TCP 6

#define SOL_SOCKET 0xffff
#define SO_KEEPALIVE 0x0008
#define SO_RCVTIMEO 0x1006

#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_NONE ((ULONG)0xffffffff)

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
// with WSAETIMEDOUT. Other levels and options fail with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int optionName, const char* optionValue, int optionLength);
// Closes a socket from any thread; a recv or send blocked on it fails at once.
// Closing a handle that is already closed fails harmlessly.
int closesocket(SOCKET s);

// ---- Names ----
// Dotted IPv4 text to an address in network byte order; INADDR_NONE when the
// text is no address (which "255.255.255.255" cannot be told apart from).
ULONG inet_addr(const char* text);
// IPv4 addresses of a host name. The answer belongs to the calling thread and
// stays valid until its next call. Null when nothing is found.
hostent* gethostbyname(const char* name);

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
