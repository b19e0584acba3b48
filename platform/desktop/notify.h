// SPDX-License-Identifier: MIT
// The desktop's notification area: telling the user what arrived while the
// program's window is not in front.
#pragma once

#include "platform/window/windows.h"

// One ended receive.
struct SHRECEIVEINFO {
    DWORD cbSize;         // sizeof(SHRECEIVEINFO)
    BOOL fComplete;       // the whole file is stored under its name
    LPCWSTR pszFile;      // the file's full device path, as the receive built it
    ULONGLONG cbDeclared; // the size the sender declared
    ULONGLONG cbArrived;  // the bytes that arrived
    LPCWSTR pszReason;    // why it was not received, told in place of the bytes; may be null
};

// Tells the desktop that a receive ended, unless the program (the owner's
// window or a box of it) is the active window: then the user sees the status
// line. Receives that end close together are told as one. Returns at once
// from any thread: it never waits for the UI thread, the session bus or a
// notification server, and without either nothing happens. FALSE only for a
// malformed request.
BOOL SHNotifyReceive(HWND owner, const SHRECEIVEINFO* info);
