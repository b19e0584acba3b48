// SPDX-License-Identifier: MIT
// The full-screen nearby-computers chooser: the other copies of Zaprel found
// on the local network; Ok makes the chosen one the recipient.
#pragma once

#include "platform/window/windows.h"

BOOL NearbyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
