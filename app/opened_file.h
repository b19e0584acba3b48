// Files handed to the program from the desktop: dropped on its window, or
// opened with it (also when it already runs: the new copy sends the file to
// the running one).
#pragma once

#include "platform/shell/shellapi.h"
#include "platform/window/windows.h"

// WM_COPYDATA kind: lpData holds a device path with its terminator.
#define COPYDATA_CHOOSE_FILE 0x5A46

// Chooses a regular file as the file chooser does; anything else chooses
// nothing and the status line says why.
void ChooseGivenFile(LPCWSTR path);
// WM_DROPFILES: exactly one regular file is chosen. Ends the drop.
BOOL TakeDroppedFiles(HDROP drop);
// WM_COPYDATA from another copy: a file to choose. Ignored while a chooser
// is open, since the chooser browses from the same position.
BOOL TakeOpenedFile(const COPYDATASTRUCT* data);
// Hands a file to the running copy's main window.
void SendFileToRunningCopy(HWND running, LPCWSTR path);
