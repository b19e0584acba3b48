// Test hooks of the socket layer.
#include "platform/net/net_testing.h"

#include "platform/net/net_points.h"
#include "platform/net/socket_handles.h"

size_t OpenSocketCount() {
    return sockhandles::Count();
}

int SocketLayerStartCount() {
    return netpoints::StartCount();
}

void SetSocketLayerStartError(int error) {
    netpoints::g_failStartWith = error;
}
