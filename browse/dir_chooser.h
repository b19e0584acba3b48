// SPDX-License-Identifier: MIT
// The full-screen directory chooser.
#pragma once

#include "platform/window/windows.h"

BOOL DirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
