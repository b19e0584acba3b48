// The program's entry and its one main window.
#pragma once

#include "platform/ui/ui.h"

// The longest recipient: a host name at the DNS limit (a dotted address is
// far shorter).
constexpr int RECIPIENT_MAX_CHARS = 253;

extern HINSTANCE g_hAppInstance;
extern HWND g_hMainDlg;
extern HMENU g_hCommandMenu;

// commandLine: the device path of a file to choose for sending, or empty.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InitMainDialog();
