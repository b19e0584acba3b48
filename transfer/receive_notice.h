// SPDX-License-Identifier: MIT
// Telling the desktop how a receive ended, for a user who is not looking at
// the window.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

// `path` is the file the receive wrote; `whole` when it holds every declared byte.
void TellDesktopReceiveEnded(LPCWSTR path, bool whole, int64_t declared, int64_t received);
// A receive that was refused or could not keep its bytes: `path` is the file
// it was for, `why` what the user would have read in its box.
void TellDesktopReceiveFailed(LPCWSTR path, int64_t declared, int64_t received, LPCWSTR why);
