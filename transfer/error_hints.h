// SPDX-License-Identifier: MIT
// Plain words for the socket errors a user meets: a line that follows the
// error number in the error box and says what probably went wrong.
#pragma once

#include <cstddef>

#include "platform/base/base.h"

// For a failed connect; null when the number has no plainer reading.
LPCWSTR ConnectErrorHint(int error);
// For a failed bind of the listening socket; null as above.
LPCWSTR BindErrorHint(int error);
// For a recipient that is neither a dotted address nor a known name.
extern const WCHAR UNKNOWN_HOST_HINT[];
// The second line of "Cannot open file" when the store directory is gone
// (deleted, or on a disk that was taken away).
extern const WCHAR STORE_MISSING_LINE[];

// Appends hint to text (room for size characters) as a line of its own; a
// null hint, or one that does not fit whole, leaves text as it is.
void AppendErrorHint(LPWSTR text, size_t size, LPCWSTR hint);
