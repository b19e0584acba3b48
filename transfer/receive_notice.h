// SPDX-License-Identifier: MIT
// Telling the desktop how a receive ended, for a user who is not looking at
// the window.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// `path` is the file the receive wrote; `whole` when it holds every declared byte.
void TellDesktopReceiveEnded(LPCWSTR path, bool whole, int64_t declared, int64_t received);
