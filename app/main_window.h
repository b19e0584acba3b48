// The program's entry and its one main window.
#pragma once

#include "platform/ui/ui.h"

extern HINSTANCE g_hAppInstance;
extern HWND g_hMainDlg;
extern HMENU g_hCommandMenu;

int WinMain(HINSTANCE instance, LPWSTR commandLine);
int WinMain(HINSTANCE instance);
BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InitMainDialog();
