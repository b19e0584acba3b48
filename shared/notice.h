// SPDX-License-Identifier: MIT
// Notices on the status line: sentences about something that happened (the
// settings were reset, files were left out) rather than about a transfer.
// While the window starts, the server's first words take the status line a
// moment later; a notice given before them follows them instead of being
// replaced at once.
#pragma once

#include "platform/base/base.h"

// The window starts: notices wait for the server's first words.
void HoldNotices();
// The server has said how it starts (running, waiting for the port, or not
// at all): the notices held meanwhile are shown now, in order, and later
// ones at once.
void ReleaseNotices();
// Shows text on the status line, now or once the server has spoken.
void ShowNotice(LPCWSTR text);
