// SPDX-License-Identifier: MIT
// The shell set-up both choosers share: full screen with the title-bar ok,
// the Ok/Cancel soft keys, and the Back key taken over.
#pragma once

#include "platform/window/windows.h"

enum ChooserShellResult {
    CHOOSER_SHELL_READY,
    // Not made full screen: nothing else was done and the chooser stays open.
    CHOOSER_SHELL_NOT_FULL_SCREEN,
    // No soft keys: the user was told and the chooser destroyed.
    CHOOSER_SHELL_DESTROYED,
};

// On anything but CHOOSER_SHELL_READY the caller's WM_INITDIALOG returns FALSE.
ChooserShellResult InitChooserShell(HWND dialog);
