// SPDX-License-Identifier: MIT
// Files dropped on the device screen from the desktop's file manager.
#pragma once

#include "platform/window/windows.h"

struct HDROP__;
typedef HDROP__* HDROP;

// A window that accepts files gets WM_DROPFILES (wParam: the HDROP) when one
// or more files or directories are dropped on the screen while it is the
// active dialog. The receiver ends the drop with DragFinish; a drop the
// procedure leaves unhandled is ended by the layer.
void DragAcceptFiles(HWND window, BOOL accept);

// index 0xFFFFFFFF: the number of items dropped. Otherwise copies item
// `index`'s device path with its terminator into `file` (cch characters) and
// returns its length; with a null `file` only returns the length. 0 for an
// index out of range, or when the path does not fit whole.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT cch);
void DragFinish(HDROP drop);
