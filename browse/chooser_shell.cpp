// SPDX-License-Identifier: MIT
// Full-screen set-up of a chooser, in the order the shell needs it.
#include "browse/chooser_shell.h"

#include "platform/shell/shell.h"
#include "res/resource.h"
#include "shared/globals.h"

ChooserShellResult InitChooserShell(HWND dialog) {
    SHINITDLGINFO init = {};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = dialog;
    init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
    if (!SHInitDialog(&init))
        return CHOOSER_SHELL_NOT_FULL_SCREEN;

    SHMENUBARINFO bar = {};
    bar.cbSize = 36; // the record size the shell checks
    bar.hwndParent = dialog;
    bar.dwFlags = SHCMBF_HIDESIPBUTTON;
    bar.nToolBarId = IDR_OKCANCEL_MENUBAR;
    bar.hInstRes = g_hAppInstance;
    if (!SHCreateMenuBar(&bar)) {
        MessageBoxW(dialog, L"Menubar failed", L"Error!", MB_OK);
        DestroyWindow(dialog);
        return CHOOSER_SHELL_DESTROYED;
    }

    // The Back key only arrives as WM_HOTKEY, which the chooser takes as Cancel.
    SendMessageW(SHFindMenuBar(dialog), SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    return CHOOSER_SHELL_READY;
}
