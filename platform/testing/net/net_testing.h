// SPDX-License-Identifier: MIT
// Test switches and views of the socket layer (platform/testing/net/seam.cpp).
#pragma once

#include <cstddef>

// Sockets open now (descriptors the layer opened and has not closed yet):
// tests check that nothing is left behind.
size_t OpenSocketCount();
// WSAStartup calls not yet matched by WSACleanup.
int SocketLayerStartCount();
// Makes every WSAStartup fail with this error number; 0 ends it.
void SetSocketLayerStartError(int error);
// While set, host names resolve from this file, in the format of /etc/hosts
// ("address name alias..." lines, # comments), instead of the host's
// resolver; a name it does not list is not found. Null goes back.
void NetTestSetHostsFile(const char* path);
// Every SO_RCVTIMEO set from now on, and the one a connection accepted from
// now on takes from its listener, waits this many milliseconds instead of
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
// Called each time a socket is shut down or closed (null: none).
void SetCloseSocketObserver(void (*observer)());
// Makes pipes impossible to make, so that CreateSocketPipe gives null while no
// receive holds one, and TransmitFileChunk refuse with WSAEOPNOTSUPP: the
// workers take their plain read and write loops.
void SetKernelCopyUnavailable(bool unavailable);
// Each sendfile system call from now on sends at most this many bytes, as the
// system may when the socket's buffer is full; 0 ends it.
void NetTestLimitSendFileCalls(size_t bytes);

// A clock of the test's own for receive timeouts. While it is on, a receive
// on a socket with a SO_RCVTIMEO waits for bytes until this clock has moved
// on by that timeout, whatever the time on the wall: it then fails with
// WSAETIMEDOUT, as the system's timeout does. Turning it on sets it to 0.
void NetTestUseReceiveClock(bool on);
// Moves the clock on. Returns once every receive waiting on it has seen the
// new time: those whose timeout has come are failing then, the others wait on.
void NetTestAdvanceReceiveClock(unsigned milliseconds);
// Receives waiting on the clock now.
int NetTestReceivesWaiting();
