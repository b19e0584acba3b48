// SPDX-License-Identifier: MIT
// The main window's globals, which the transfers and the choosers read:
// written on the UI thread before any other thread starts.
#pragma once

#include "platform/base/base.h"

extern HINSTANCE g_hAppInstance;
extern HWND g_hMainDlg;
extern HMENU g_hCommandMenu;

// The longest recipient: a host name at the DNS limit (a dotted address is
// far shorter).
constexpr int RECIPIENT_MAX_CHARS = 253;
