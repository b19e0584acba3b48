// The shell set-up both choosers share: full screen with the title-bar ok,
// the Ok/Cancel soft keys, and the Back key taken over.
#pragma once

#include "platform/ui/windows.h"

// FALSE when the dialog could not be made full screen (nothing else is done)
// or its soft keys could not be made (the user is told and the dialog is
// destroyed); the caller's WM_INITDIALOG then returns FALSE.
BOOL InitChooserShell(HWND dialog);
