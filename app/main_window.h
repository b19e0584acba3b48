// The program's entry and its one main window.
#pragma once

#include "platform/ui.h"
#include "shared/globals.h"

// commandLine: the device path of a file to choose for sending, or empty.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InitMainDialog();
// The start-up sequence of WM_INITDIALOG; then the file the program was
// opened with, if any (null or empty: none), is chosen.
void StartMainWindow(LPCWSTR openedFile);
