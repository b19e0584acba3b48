// Winsock over POSIX sockets: handles of the layer's own (never 0, never
// reused within a run), Winsock error numbers, no SIGPIPE.
#pragma once

#include "platform/base/base.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

// Closes a socket from any thread; a recv or send blocked on it fails at once.
int closesocket(SOCKET s);
