// SPDX-License-Identifier: MIT
// Socket options set straight on descriptors, apart from the layer's own
// socket names.
#pragma once

// SO_RCVTIMEO on a descriptor.
bool SetReceiveTimeoutMs(int fd, int ms);
// Closes a host socket so that its peer sees a reset.
void ResetAndClose(int fd);
