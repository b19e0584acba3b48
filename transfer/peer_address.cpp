// SPDX-License-Identifier: MIT
#include "transfer/peer_address.h"

#include <cwchar>

bool PeerAddressOf(SOCKET connection, WCHAR (&dotted)[DOTTED_ADDRESS_CHARS], uint32_t* address) {
    sockaddr_in peer;
    int length = sizeof peer;
    if (getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) == SOCKET_ERROR)
        return false;
    *address = peer.sin_addr.s_addr;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&peer.sin_addr.s_addr);
    std::swprintf(dotted, DOTTED_ADDRESS_CHARS, L"%u.%u.%u.%u", (unsigned)b[0], (unsigned)b[1],
                  (unsigned)b[2], (unsigned)b[3]);
    return true;
}
