// SPDX-License-Identifier: MIT
// The full-screen file chooser: a sorted list of one directory, walked one
// level at a time, in a larger font.
#include "browse/file_chooser.h"

#include <cwchar>

#include "browse/browse_path.h"
#include "browse/chooser_shell.h"
#include "browse/file_list.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "res/resource.h"

WCHAR g_szBrowsePath[MAX_PATH] = L"\\";

namespace {

// The list's larger font, made at set-up and released when the chooser ends.
HFONT g_hListFont = nullptr;

void SetLargerListFont(HWND list) {
    LOGFONTW font = {};
    GetObjectW((HGDIOBJ)SendMessageW(list, WM_GETFONT, 0, 0), sizeof font, &font);
    font.lfHeight = 22;
    g_hListFont = CreateFontIndirectW(&font);
    SendMessageW(list, WM_SETFONT, (WPARAM)g_hListFont, TRUE);
}

// Where browsing starts: the directory of the file chosen last, or the root
// when that directory is gone or empty.
void PickStartDirectory() {
    size_t n = wcslen(g_szBrowsePath);
    if (n == 0 || g_szBrowsePath[n - 1] != L'\\')
        BrowseUp();
    if (wcscmp(g_szBrowsePath, L"\\") != 0 && !DirectoryHasEntries(g_szBrowsePath))
        wcscpy(g_szBrowsePath, L"\\");
}

BOOL InitFileChooser(HWND dialog) {
    if (InitChooserShell(dialog) != CHOOSER_SHELL_READY)
        return FALSE;
    HWND list = GetDlgItem(dialog, IDC_FILE_LIST);
    // The list shows no text of its own; screen readers name it by this one,
    // the command that opened the chooser.
    SetWindowTextW(list, L"Select file");
    SetLargerListFont(list);
    PickStartDirectory();
    FillFileList(dialog);
    return TRUE;
}

} // namespace

void EndFileChooser(HWND dialog) {
    EndDialog(dialog, 0);
    if (g_hListFont) {
        DeleteObject(g_hListFont);
        g_hListFont = nullptr;
    }
}

BOOL FileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitFileChooser(dialog);
    case WM_SIZE: {
        HWND list = GetDlgItem(dialog, IDC_FILE_LIST);
        if (list)
            MoveWindow(list, 2, 2, LOWORD(lParam) - 4, HIWORD(lParam) - 4, FALSE);
        return FALSE;
    }
    case WM_HOTKEY:
        // The Back key (Escape on a keyboard) cancels, as the Cancel key does.
        if (HIWORD(lParam) == VK_TBACK)
            EndFileChooser(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
        case IDM_CANCEL:
            EndFileChooser(dialog);
            return TRUE;
        case IDOK:
        case IDM_OK:
            ChooseSelectedEntry(dialog);
            return TRUE;
        case IDC_FILE_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK)
                ChooseSelectedEntry(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
