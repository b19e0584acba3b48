// Test hooks of the socket layer.
#pragma once

#include <cstddef>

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
