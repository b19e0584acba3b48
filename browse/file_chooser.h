// SPDX-License-Identifier: MIT
// The full-screen file chooser.
#pragma once

#include "platform/window/windows.h"

// The chooser's browsing position: the directory listed (ending with a
// backslash), or after a pick the file's full path.
extern WCHAR g_szBrowsePath[MAX_PATH];

BOOL FileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the chooser (result 0) and releases what it made.
void EndFileChooser(HWND dialog);

// What picking a file in the chooser does, for a file chosen any way: the
// path goes into the main window's file field, into "LastFile" and into
// g_szBrowsePath (the next chooser starts in its directory). False, changing
// nothing, when the path does not fit MAX_PATH - 1 characters.
bool PickFileToSend(LPCWSTR path);
