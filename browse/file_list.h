// SPDX-License-Identifier: MIT
// The file chooser's list: one directory's entries, and acting on the one
// selected.
#pragma once

#include "platform/window/windows.h"

// Adds the entries of g_szBrowsePath to the list ("..", "\name" for a
// directory, the bare name for a file) and selects the first. Only adds: the
// caller empties the list first.
void FillFileList(HWND dialog);

// What Ok or a double-click does with the selected entry: ".." goes up, a
// directory entry descends, a file entry ends the dialog with that file
// chosen. Nothing happens without a selection, or when the path it would
// make does not fit.
void ChooseSelectedEntry(HWND dialog);
