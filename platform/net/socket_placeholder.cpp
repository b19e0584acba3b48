// Placeholder until the socket layer lands.
#include "platform/net/winsock.h"

int closesocket(SOCKET) { return SOCKET_ERROR; }
