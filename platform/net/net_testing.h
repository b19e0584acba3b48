// Test hooks of the socket layer.
#pragma once

#include <cstddef>

#include "platform/net/socket_handle.h"

// Socket handles open now: tests check that nothing is left behind.
size_t OpenSocketCount();
// WSAStartup calls not yet matched by WSACleanup.
int SocketLayerStartCount();
// Makes every WSAStartup fail with this error number; 0 ends it.
void SetSocketLayerStartError(int error);
// While set, host names resolve from this file, in the format of /etc/hosts
// ("address name alias..." lines, # comments), instead of the host's
// resolver; a name it does not list is not found. Null goes back.
void NetTestSetHostsFile(const char* path);
// Every SO_RCVTIMEO set from now on waits this many milliseconds instead of
// the time asked for; 0 ends it.
void SetReceiveTimeoutOverride(unsigned milliseconds);
// A connect bounded by TCP_MAXRT gives up after this many milliseconds
// instead; 0 ends it.
void SetConnectLimitOverride(unsigned milliseconds);
// While held, every host name lookup through the test's hosts file waits
// (as a slow name server holds it) until released.
void NetTestHoldLookups(bool hold);
// Lookups waiting while held.
int NetTestHeldLookups();
// The next count accept calls fail at once with this errno value (as the
// system would report it), before they wait for a connection.
void FailNextAccepts(int errnoValue, int count);
// Injected accept failures not yet used.
int PendingAcceptFailures();
// Called with each handle closesocket is about to close (null: none).
void SetCloseSocketObserver(void (*observer)(SOCKET));
// Makes CreateSocketPipe give null and TransmitFileChunk refuse with
// WSAEOPNOTSUPP, so that the workers take their plain read and write loops.
void SetKernelCopyUnavailable(bool unavailable);
