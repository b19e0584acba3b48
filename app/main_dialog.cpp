// SPDX-License-Identifier: MIT
// The main dialog's procedure, its set-up and its start-up sequence.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/opened_file.h"
#include "app/settings.h"
#include "netinfo/local_address.h"
#include "res/resource.h"
#include "shared/notice.h"
#include "shared/status.h"
#include "transfer/server.h"

BOOL InitMainDialog() {
    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = g_hMainDlg;
    bar.nToolBarId = IDR_MAIN_MENUBAR;
    bar.hInstRes = g_hAppInstance;
    if (!SHCreateMenuBar(&bar))
        return FALSE;

    TBBUTTONINFOW button = {};
    button.cbSize = sizeof(button);
    button.dwMask = TBIF_LPARAM;
    SendMessageW(bar.hwndMB, TB_GETBUTTONINFOW, IDM_MENU, (LPARAM)&button);
    g_hCommandMenu = (HMENU)button.lParam;

    SHINITDLGINFO full = {};
    full.dwMask = SHIDIM_FLAGS;
    full.hDlg = g_hMainDlg;
    full.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
    if (!SHInitDialog(&full))
        return FALSE;

    // The Back key then only sends WM_HOTKEY, which the dialog swallows.
    SendMessageW(SHFindMenuBar(g_hMainDlg), SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));

    // The recipient field takes a whole host name.
    SendDlgItemMessageW(g_hMainDlg, IDC_RECIPIENT_IP, EM_LIMITTEXT, RECIPIENT_MAX_CHARS, 0);

    SetWindowTextW(g_hMainDlg, L"Zaprel");
    return TRUE;
}

void StartMainWindow(const std::vector<std::wstring>* openedFiles) {
    if (!InitMainDialog()) {
        EndDialog(g_hMainDlg, -1);
        return;
    }
    DragAcceptFiles(g_hMainDlg, TRUE);
    // What the settings and the opened files have to say follows the
    // server's first words, which would replace it at once.
    HoldNotices();

    WCHAR address[16];
    if (GetLocalIPAddress(address))
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_LOCAL_IP), address);

    RestoreSettings();
    SetIdleState(TRUE);
    SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    // Once the store path is known: the server first recovers what a crash
    // left in it, and every receive goes there.
    if (!CreateThread(nullptr, 0, ServerThread, nullptr, 0, nullptr))
        ReleaseNotices();
    // After the settings, so that it wins over the file chosen last time.
    if (openedFiles && !openedFiles->empty())
        ChooseGivenFiles(*openedFiles);
}

BOOL MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Workers read the handle while this runs: store it only when it differs
    // (its first message), so a same-value store never races their reads.
    if (g_hMainDlg != window)
        g_hMainDlg = window;
    switch (message) {
    case WM_INITDIALOG:
        StartMainWindow(reinterpret_cast<const std::vector<std::wstring>*>(lParam));
        // The focus starts on choosing a file: the read-only fields before it
        // offer nothing to do, and the recipient field would raise the input
        // panel.
        SetFocus(GetDlgItem(g_hMainDlg, IDC_BROWSE_FILE));
        return FALSE;
    case WM_DROPFILES:
        return TakeDroppedFiles((HDROP)wParam);
    case WM_COPYDATA:
        return TakeOpenedFile((const COPYDATASTRUCT*)lParam);
    case WM_COMMAND:
        return RunMainCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(g_hMainDlg);
        return TRUE;
    case WM_SETTINGCHANGE:
    case WM_HOTKEY:
        return TRUE;
    case WM_CLOSE:
        EndDialog(g_hMainDlg, 0);
        return TRUE;
    }
    return FALSE;
}
