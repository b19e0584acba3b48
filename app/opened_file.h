// Files handed to the program from the desktop: dropped on its window, or
// opened with it (also when it already runs: the new copy hands the file to
// the running one).
#pragma once

#include "platform/shell/shellapi.h"
#include "platform/window/windows.h"

// WM_COPYDATA kind: lpData holds a device path with its terminator.
#define COPYDATA_CHOOSE_FILE 0x5A46

// Whether a handed file can be chosen, and why not.
enum class GivenFile { Usable, TooLong, NotRegular, Unreadable };
GivenFile CheckGivenFile(LPCWSTR path);
// Tells on standard error why the file given on the command line is refused.
void TellRefusedFile(LPCWSTR path, GivenFile why);

// Chooses a file as the file chooser does; a file that cannot be chosen
// chooses nothing and the status line says why. False then.
bool ChooseGivenFile(LPCWSTR path);
// WM_DROPFILES: exactly one regular file is chosen. Ends the drop.
BOOL TakeDroppedFiles(HDROP drop);
// WM_COPYDATA from another copy: a file to choose. While a chooser is open
// (it browses from the same position) the file waits and is chosen when the
// chooser closes; of several, the last one.
BOOL TakeOpenedFile(const COPYDATASTRUCT* data);
// Chooses the file that waited for a chooser to close, if any.
void ChooseWaitingFile();
// Hands a file to the running copy's main window.
void SendFileToRunningCopy(HWND running, LPCWSTR path);
