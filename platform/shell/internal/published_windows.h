// SPDX-License-Identifier: MIT
// The device's top-level windows as other copies find them: a titled dialog
// is published at the rendezvous under its class and title (see
// platform/instance/rendezvous.h); another copy's request to come to the
// front raises the screen, and a block it hands over reaches the dialog as
// WM_COPYDATA. UI thread.
#pragma once

#include <string>

#include "platform/window/windows.h"

// Publishes the window under its class and title, or moves it there; an
// empty title withdraws it.
void PublishWindow(HWND window, const std::wstring& className, const std::wstring& title);
// The window is going away: other copies no longer find it.
void WithdrawWindow(HWND window);
