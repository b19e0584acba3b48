// SPDX-License-Identifier: MIT
// Messages that a service below the window system (nearby computers) posts
// to a window: the window system, when the process has one, registers its
// PostMessageW here before main, so that such a service needs no window
// system of its own and a process without windows links none.
#pragma once

#include "platform/base/base.h"

typedef BOOL (*WINDOW_POSTER)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window system's post; called once, before main.
void RegisterWindowPoster(WINDOW_POSTER post);
// Posts through what was registered; FALSE when no window system is there.
BOOL PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
