// SPDX-License-Identifier: MIT
// The main window's command table and the actions behind it.
#include "app/commands.h"
#include "app/chooser_state.h"
#include "app/main_window.h"
#include "app/opened_file.h"
#include "app/receive_menu.h"
#include "app/settings.h"
#include "browse/dir_chooser.h"
#include "browse/file_chooser.h"
#include "browse/nearby_chooser.h"
#include "res/resource.h"
#include "shared/chosen_files.h"
#include "shared/status.h"
#include "transfer/send.h"

void RunChooser(WORD templateId, DLGPROC procedure) {
    // One chooser at a time: none is stacked over another.
    if (ChooserIsOpen())
        return;
    HRSRC found = FindResourceW(g_hAppInstance, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LoadResource(g_hAppInstance, found));
    SetChooserOpen(true);
    DialogBoxIndirectParamW(g_hAppInstance, dialog, g_hMainDlg, procedure, 0);
    SetChooserOpen(false);
    // A file handed over meanwhile is chosen now, after what the chooser chose.
    ChooseWaitingFile();
}

void StartSend() {
    // The whole recipient, up to the longest host name, and the terminator.
    WCHAR recipient[RECIPIENT_MAX_CHARS + 1];
    GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), recipient, RECIPIENT_MAX_CHARS + 1);
    SaveSetting(L"IP", recipient);
    // The send takes the recipient and the files as they are now; the worker
    // checks them itself and switches to busy as its first step.
    StartSending(SendOrder{recipient, FilesToSend()});
}

BOOL RunMainCommand(WORD id, WORD code) {
    switch (id) {
    case IDM_EXIT:
        EndDialog(g_hMainDlg, 0);
        return TRUE;
    case IDM_SELECT_FILE:
    case IDC_BROWSE_FILE:
        RunChooser(IDD_FILE_CHOOSER, FileDlgProc);
        return TRUE;
    case IDM_NEARBY:
        RunChooser(IDD_NEARBY_CHOOSER, NearbyDlgProc);
        return TRUE;
    case IDM_SEND:
    case IDC_SEND:
        StartSend();
        return TRUE;
    case IDC_RECIPIENT_IP:
        // The input panel follows the recipient field's focus, unless the
        // field is read-only while a send runs.
        if (code == EN_SETFOCUS && !SendRunning())
            SHSipPreference(g_hMainDlg, SIP_UP);
        else if (code == EN_KILLFOCUS)
            SHSipPreference(g_hMainDlg, SIP_DOWN);
        return TRUE;
    case IDC_BROWSE_DIR:
    case IDM_SELECT_DIR:
        RunChooser(IDD_DIR_CHOOSER, DirDlgProc);
        return TRUE;
    case IDM_STOP:
    case IDC_STOP:
        CancelTransfers();
        return TRUE;
    case IDM_ABOUT:
        ShowAboutBox();
        return TRUE;
    case IDM_RECEIVE_EVERYONE:
    case IDM_RECEIVE_ASK:
    case IDM_RECEIVE_OFF:
        ChooseReceiveMode(id);
        return TRUE;
    }
    return FALSE;
}
