// SPDX-License-Identifier: MIT
// How a transfer worker ends on the status line.
#pragma once

#include "platform/base/base.h"

// Notes the calling worker's outcome for its transfer (shared/status.h) and,
// unless Stop ended the transfer (its "Canceled." stays), shows it: a whole
// transfer shows the bar full and `success`, anything less shows `failure`.
// False when Stop ended it and nothing was shown.
bool ShowVerdict(bool whole, LPCWSTR success, LPCWSTR failure);
