// The full-screen file chooser.
#pragma once

#include "platform/ui/windows.h"

// The chooser's browsing position: the directory listed (ending with a
// backslash), or after a pick the file's full path.
extern WCHAR g_szBrowsePath[MAX_PATH];

BOOL FileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the chooser (result 0) and releases what it made.
void EndFileChooser(HWND dialog);
