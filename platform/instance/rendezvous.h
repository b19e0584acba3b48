// SPDX-License-Identifier: MIT
// Finding top-level windows of other copies run by the same user.
//
// A titled top-level window publishes itself as a local socket named from its
// class, its title and the user id, in XDG_RUNTIME_DIR. Another process finds
// it by connecting to that name and asks it to come to the front with one line,
// handing over the activation token it was started with (XDG_ACTIVATION_TOKEN),
// so that a Wayland compositor lets the other copy's window take the focus.
#pragma once

#include <string>

#include "platform/window/windows.h"

namespace rendezvous {
// Publishes (or moves) the window under a class and title; an empty title withdraws it.
void Publish(HWND window, const std::wstring& className, const std::wstring& title);
void Withdraw(HWND window);
// A window of another process published under class and title, or null.
HWND FindRemote(const std::wstring& className, const std::wstring& title);
// Asks a remote window to come to the front, handing over this process's
// activation token if it has one (and forgetting it: a token is used once);
// false when it cannot be reached.
bool RaiseRemote(HWND window);
// Delivers WM_COPYDATA to a remote window and waits until it was handled;
// false when it cannot be reached.
bool CopyDataToRemote(HWND window, const COPYDATASTRUCT& data);
} // namespace rendezvous
