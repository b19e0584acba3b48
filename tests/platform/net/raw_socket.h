// SPDX-License-Identifier: MIT
// Socket options set straight on descriptors, apart from the layer's own
// socket names.
#pragma once

// SO_RCVTIMEO on a descriptor.
bool SetReceiveTimeoutMs(int fd, int ms);
// Closes a host socket so that its peer sees a reset.
void ResetAndClose(int fd);
// The bytes a read of the socket waits for (SO_RCVLOWAT); -1 when unknown.
int ReadLowWater(int fd);
// Whether the socket holds back what it sends for whole segments (TCP_CORK).
bool Corked(int fd);
