// SPDX-License-Identifier: MIT
// Full-screen dialogs and the input panel.
#include "platform/shell/shell.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/setup_seam.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/ui_thread.h"

// Sets up a dialog on the device screen and moves the input panel. Both calls do their work inside
// CallOnUiThread and return the BOOL it gives back. A null info is refused before that, an unknown
// dialog handle inside.
BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info)
        return FALSE;
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        DialogWindow* dialog = DialogWindow::FromHandle(info->hDlg);
        if (!dialog || !ShellCanSetUp(ShellSetUp::InitDialog))
            return FALSE;
        // Without SHIDIM_FLAGS in the mask, dwFlags is ignored and the call still succeeds.
        if (!(info->dwMask & SHIDIM_FLAGS))
            return TRUE;
        DeviceScreen* screen = DeviceScreen::Instance();
        DWORD flags = info->dwFlags;
        if (flags & SHIDIF_DONEBUTTON)
            dialog->setDoneButton(true);
        if (flags & SHIDIF_SIPDOWN)
            screen->setInputPanelRaised(false);
        if (flags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG)) {
            dialog->setFullScreen(true);
            dialog->setClientGeometry(screen->dialogAreaRect());
        }
        screen->refresh();
        return TRUE;
    });
}

BOOL SHSipPreference(HWND, SIPSTATE state) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        DeviceScreen* screen = DeviceScreen::Instance();
        // The remaining states, SIP_UNCHANGED and SIP_INPUTDIALOG, leave the panel as it is and
        // also return TRUE.
        if (state == SIP_UP)
            screen->setInputPanelRaised(true);
        else if (state == SIP_DOWN || state == SIP_FORCEDOWN)
            screen->setInputPanelRaised(false);
        return TRUE;
    });
}
