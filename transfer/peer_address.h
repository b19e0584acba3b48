// SPDX-License-Identifier: MIT
// The address a connection came from, as the user is shown it and as it is
// compared.
#pragma once

#include <cstdint>

#include "platform/net/winsock.h"

// A dotted IPv4 address and its terminator.
constexpr int DOTTED_ADDRESS_CHARS = 16;

// The peer's dotted address and, in network order, the address itself;
// false when the connection has no peer (any more).
bool PeerAddressOf(SOCKET connection, WCHAR (&dotted)[DOTTED_ADDRESS_CHARS], uint32_t* address);
