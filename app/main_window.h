// The program's entry and its one main window.
#pragma once

#include "platform/ui/ui.h"
#include "shared/globals.h"

int WinMain(HINSTANCE instance, LPWSTR commandLine);
int WinMain(HINSTANCE instance);
BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InitMainDialog();
// The start-up sequence of WM_INITDIALOG.
void StartMainWindow();
