// SPDX-License-Identifier: MIT
// Host name lookup through getaddrinfo: IPv4 only, safe from any thread.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/net/sys_net.h"

namespace sysnet {

namespace {

// Looks up a host name and fills the caller's array with its distinct IPv4 addresses, in the order
// the resolver gives them. Resolve runs getaddrinfo, has WsaErrorFromResolver translate a failure,
// and otherwise copies up to max addresses out of the result list before freeing it.
int WsaErrorFromResolver(int code) {
    switch (code) {
    case EAI_NONAME:
        return 11001; // host not found
    case EAI_AGAIN:
        return 11002;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return 11004;
#endif
    case EAI_MEMORY:
        return 10055;
    case EAI_SYSTEM:
        // The reason is in errno here, so the code must be translated before another call can
        // change it.
        return WsaErrorFromErrno(errno);
    default:
        return 11003; // no recovery
    }
}

} // namespace

int host::Resolve(const char* name, uint32_t* addresses, int max, int* error) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo can list the same address once for each type, such as
    // stream and datagram.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int code = getaddrinfo(name, nullptr, &hints, &found);
    if (code != 0) {
        *error = WsaErrorFromResolver(code);
        return -1;
    }
    int count = 0;
    for (addrinfo* a = found; a && count < max; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in))
            continue;
        uint32_t address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        // Searches only the addresses kept so far: results A, A, B give A, B and a count of 2, so
        // a duplicate uses up no place in max.
        for (int i = 0; i < count; ++i)
            seen = seen || addresses[i] == address;
        if (!seen)
            addresses[count++] = address;
    }
    freeaddrinfo(found);
    if (count == 0) {
        *error = 11004; // the name exists but has no IPv4 address
        return -1;
    }
    return count;
}

} // namespace sysnet
