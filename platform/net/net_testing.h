// Test hooks of the socket layer.
#pragma once

#include <cstddef>

// Socket handles open now: tests check that nothing is left behind.
size_t OpenSocketCount();
// WSAStartup calls not yet matched by WSACleanup.
int SocketLayerStartCount();
// Makes every WSAStartup fail with this error number; 0 ends it.
void SetSocketLayerStartError(int error);
// Makes CreateSocketPipe give null and TransmitFileChunk refuse with
// WSAEOPNOTSUPP, so that the workers take their plain read and write loops.
void SetKernelCopyUnavailable(bool unavailable);
