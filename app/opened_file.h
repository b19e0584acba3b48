// SPDX-License-Identifier: MIT
// Files handed to the program from the desktop: dropped on its window, or
// opened with it (also when it already runs: the new copy sends the files to
// the running one).
#pragma once

#include <string>
#include <vector>

#include "platform/shell/shellapi.h"
#include "platform/window/windows.h"

// WM_COPYDATA kinds: lpData holds one device path with its terminator, or
// several, each with its terminator, and an empty one after the last.
#define COPYDATA_CHOOSE_FILE 0x5A46
#define COPYDATA_CHOOSE_FILES 0x5A47

// Whether a handed file can be chosen, and why not.
enum class GivenFile { Usable, TooLong, NotRegular, Unreadable };
GivenFile CheckGivenFile(LPCWSTR path);

// Chooses the files among paths that can be chosen, in their order: one as
// the file chooser does, several as a list that Send sends one after
// another. The status line says what was left out and why. False when
// nothing was chosen.
bool ChooseGivenFiles(const std::vector<std::wstring>& paths);
// WM_DROPFILES: every file dropped that can be chosen is. Ends the drop.
BOOL TakeDroppedFiles(HDROP drop);
// WM_COPYDATA from another copy: files to choose. While a chooser is open
// (it browses from the same position) they wait and are chosen when the
// chooser closes; of several hand-overs, the last one.
BOOL TakeOpenedFile(const COPYDATASTRUCT* data);
// Chooses the files that waited for a chooser to close, if any.
void ChooseWaitingFile();
// Hands files to the running copy's main window.
void SendFilesToRunningCopy(HWND running, const std::vector<std::wstring>& paths);

// The paths of a list: each ends with its NUL, an empty one ends the list
// (as WinMain's command line and COPYDATA_CHOOSE_FILES carry them).
std::vector<std::wstring> SplitPathList(LPCWSTR list);
