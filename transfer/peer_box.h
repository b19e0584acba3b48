// SPDX-License-Identifier: MIT
// The error boxes of receives, which peers cause: no peer may keep one in
// front of the user. They never stack, they leave the window working
// beneath them, and once the user has dismissed one, further failures for a
// while (TransferLimits::peerBoxQuietMs) show on the status line and the
// desktop only.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// Shows the box for a receive that failed (its transfer already ended, its
// status line written), or tells the desktop when boxes keep quiet: `file`
// is the file the receive was for, declared and received its sizes.
void ShowPeerFailure(LPCWSTR text, LPCWSTR file, int64_t declared, int64_t received);
