// SPDX-License-Identifier: MIT
// The full-screen nearby-computers chooser: the list fills and empties as
// copies appear and go; Ok puts the chosen computer's address into the
// recipient field and the "IP" setting, as typing it and sending would.
#include "browse/nearby_chooser.h"

#include <vector>

#include "browse/chooser_shell.h"
#include "browse/nearby_list.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/nearby/nearby.h"
#include "platform/shell/shell.h"
#include "res/resource.h"
#include "shared/globals.h"
#include "shared/nearby_service.h"
#include "shared/saved_setting.h"

namespace {

// Posted by the browse whenever what it found or its state changes.
const UINT WM_NEARBY_CHANGED = WM_USER + 1;

// The chooser's browse, list font and what its list shows; from set-up
// until the chooser ends.
HNEARBY g_hNearby = nullptr;
HFONT g_hNearbyFont = nullptr;
std::vector<NearbyEntry> g_nearbyShown;

void SetLargerListFont(HWND list) {
    LOGFONTW font = {};
    GetObjectW((HGDIOBJ)SendMessageW(list, WM_GETFONT, 0, 0), sizeof font, &font);
    font.lfHeight = 22;
    g_hNearbyFont = CreateFontIndirectW(&font);
    SendMessageW(list, WM_SETFONT, (WPARAM)g_hNearbyFont, TRUE);
}

// Reads what the browse has found and shows it; without a browse the
// service could not start, which the user is told as a missing daemon.
void RefreshList(HWND dialog) {
    std::vector<SHNEARBYCOMPUTER> found(16);
    DWORD state = NEARBY_NO_SERVICE;
    int count = -1;
    while (g_hNearby) {
        count = SHGetNearbyComputers(g_hNearby, found.data(), (int)found.size(), &state);
        if (count <= (int)found.size())
            break;
        found.resize((size_t)count);
    }
    found.resize(count > 0 ? (size_t)count : 0);
    HWND list = GetDlgItem(dialog, IDC_NEARBY_LIST);
    g_nearbyShown =
        NearbyEntries(found, [list](const std::wstring& text) { return FitsControl(list, text); });
    ShowNearbyEntries(dialog, g_nearbyShown, state);
}

BOOL InitNearbyChooser(HWND dialog) {
    if (InitChooserShell(dialog) != CHOOSER_SHELL_READY)
        return FALSE;
    HWND list = GetDlgItem(dialog, IDC_NEARBY_LIST);
    // Screen readers name the list by the command that opened the chooser.
    SetWindowTextW(list, L"Nearby computers");
    SetLargerListFont(list);
    g_hNearby = SHBrowseNearby(NEARBY_SERVICE_TYPE, dialog, WM_NEARBY_CHANGED);
    RefreshList(dialog);
    return TRUE;
}

void EndNearbyChooser(HWND dialog) {
    EndDialog(dialog, 0);
    if (g_hNearby) {
        SHEndBrowseNearby(g_hNearby);
        g_hNearby = nullptr;
    }
    if (g_hNearbyFont) {
        DeleteObject(g_hNearbyFont);
        g_hNearbyFont = nullptr;
    }
    g_nearbyShown.clear();
}

// Ok on the selected computer: its address becomes the recipient.
void ChooseSelectedComputer(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_NEARBY_LIST);
    LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, selected, 0);
    if (length < 0)
        return;
    std::wstring text((size_t)length + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, selected, (LPARAM)text.data());
    text.resize((size_t)length);
    for (const NearbyEntry& e : g_nearbyShown) {
        if (e.text == text) {
            std::wstring address = e.address;
            EndNearbyChooser(dialog);
            SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), address.c_str());
            SaveSetting(L"IP", address.c_str());
            return;
        }
    }
}

} // namespace

BOOL NearbyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitNearbyChooser(dialog);
    case WM_SIZE: {
        HWND list = GetDlgItem(dialog, IDC_NEARBY_LIST);
        HWND note = GetDlgItem(dialog, IDC_NEARBY_NOTE);
        if (list)
            MoveWindow(list, 2, 2, LOWORD(lParam) - 4, HIWORD(lParam) - 4, FALSE);
        if (note)
            MoveWindow(note, 8, 8, LOWORD(lParam) - 16, HIWORD(lParam) - 16, FALSE);
        // Names shortened for the old width are fitted to the new one.
        if (g_hNearby)
            RefreshList(dialog);
        return FALSE;
    }
    case WM_NEARBY_CHANGED:
        // A change posted before the chooser ended finds no browse.
        if (g_hNearby)
            RefreshList(dialog);
        return TRUE;
    case WM_HOTKEY:
        // The Back key (Escape on a keyboard) cancels, as the Cancel key does.
        if (HIWORD(lParam) == VK_TBACK)
            EndNearbyChooser(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
        case IDM_CANCEL:
            EndNearbyChooser(dialog);
            return TRUE;
        case IDOK:
        case IDM_OK:
            ChooseSelectedComputer(dialog);
            return TRUE;
        case IDC_NEARBY_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK)
                ChooseSelectedComputer(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
