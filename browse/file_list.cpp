// SPDX-License-Identifier: MIT
// Listing a directory in the file chooser and acting on its entries.
#include "browse/file_list.h"

#include <cwchar>

#include "browse/browse_path.h"
#include "browse/file_chooser.h"
#include "platform/controls/controls.h"
#include "platform/fs/find.h"
#include "res/resource.h"
#include "shared/globals.h"

namespace {

const WCHAR kParentEntry[] = L"..";

bool IsRoot(LPCWSTR path) {
    return path[0] == L'\\' && path[1] == L'\0';
}

void AddEntry(HWND dialog, const WIN32_FIND_DATAW& data) {
    WCHAR entry[MAX_PATH];
    size_t n = wcslen(data.cFileName);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // "\" + name must come back whole from the list.
        if (n + 1 > kMaxPathLength)
            return;
        entry[0] = L'\\';
        wmemcpy(entry + 1, data.cFileName, n + 1);
    } else {
        wmemcpy(entry, data.cFileName, n + 1);
    }
    SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_ADDSTRING, 0, (LPARAM)entry);
}

void Refill(HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_RESETCONTENT, 0, 0);
    FillFileList(dialog);
}

// Descends into the directory of entry "\name": g_szBrowsePath loses its
// trailing backslash and gains the entry and a backslash.
void Descend(HWND dialog, LPCWSTR entry) {
    size_t base = wcslen(g_szBrowsePath);
    if (base > 0)
        --base;
    size_t n = wcslen(entry);
    // The new path and its search pattern must fit.
    if (base + n + 1 + 1 > kMaxPathLength)
        return;
    wmemcpy(g_szBrowsePath + base, entry, n);
    g_szBrowsePath[base + n] = L'\\';
    g_szBrowsePath[base + n + 1] = L'\0';
    Refill(dialog);
}

void ChooseFile(HWND dialog, LPCWSTR name) {
    size_t base = wcslen(g_szBrowsePath);
    size_t n = wcslen(name);
    if (base + n > kMaxPathLength)
        return;
    WCHAR path[MAX_PATH];
    wmemcpy(path, g_szBrowsePath, base);
    wmemcpy(path + base, name, n + 1);
    EndFileChooser(dialog);
    PickFileToSend(path);
}

} // namespace

void FillFileList(HWND dialog) {
    WCHAR pattern[MAX_PATH];
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data;
    if (MakeSearchPattern(g_szBrowsePath, pattern))
        search = FindFirstFileW(pattern, &data);
    if (!IsRoot(g_szBrowsePath)) {
        SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_ADDSTRING, 0, (LPARAM)kParentEntry);
        SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_SETCURSEL, 0, 0);
    }
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        AddEntry(dialog, data);
    } while (FindNextFileW(search, &data));
    SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_SETCURSEL, 0, 0);
    FindClose(search);
}

void ChooseSelectedEntry(HWND dialog) {
    LRESULT selected = SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    // LB_GETTEXT writes the whole entry: make sure it fits first.
    LRESULT length = SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_GETTEXTLEN, selected, 0);
    if (length < 0 || (size_t)length > kMaxPathLength)
        return;
    WCHAR entry[MAX_PATH] = {};
    SendDlgItemMessageW(dialog, IDC_FILE_LIST, LB_GETTEXT, selected, (LPARAM)entry);
    if (wcscmp(entry, kParentEntry) == 0) {
        BrowseUp();
        Refill(dialog);
    } else if (entry[0] == L'\\') {
        Descend(dialog, entry);
    } else {
        ChooseFile(dialog, entry);
    }
}
