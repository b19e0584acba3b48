// SPDX-License-Identifier: MIT
// The main window's globals (see globals.h).
#include "shared/globals.h"

HINSTANCE g_hAppInstance = nullptr;
HWND g_hMainDlg = nullptr;
HMENU g_hCommandMenu = nullptr;
