// SPDX-License-Identifier: MIT
// The program's entry and its one main window.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"
#include "shared/globals.h"

// commandLine: the device paths of the files to choose for sending, each
// ending with its NUL, an empty one after the last; null or empty: none.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InitMainDialog();
// The start-up sequence of WM_INITDIALOG; then the files the program was
// opened with, if any (null or empty: none), are chosen.
void StartMainWindow(const std::vector<std::wstring>* openedFiles);
