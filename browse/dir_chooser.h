// The full-screen directory chooser.
#pragma once

#include "platform/ui/windows.h"

BOOL DirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
