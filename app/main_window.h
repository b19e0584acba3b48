// The program's entry and its one main window.
#pragma once

#include "platform/ui/ui.h"

// The longest recipient: a host name at the DNS limit (a dotted address is
// far shorter).
constexpr int RECIPIENT_MAX_CHARS = 253;

extern HINSTANCE g_hAppInstance;
extern HWND g_hMainDlg;
extern HMENU g_hCommandMenu;

int WinMain(HINSTANCE instance);
BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InitMainDialog();
