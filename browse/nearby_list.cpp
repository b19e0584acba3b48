// SPDX-License-Identifier: MIT
// Filling the nearby-computers chooser's list from what the browse found.
#include "browse/nearby_list.h"

#include "platform/controls/controls.h"
#include "res/resource.h"
#include "shared/deceiving_characters.h"

namespace {

// The list's selected text, empty without one.
std::wstring SelectedText(HWND list) {
    LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return {};
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, selected, 0);
    if (length < 0)
        return {};
    // LB_GETTEXT writes a terminator after the text, hence the extra character; the resize below
    // drops it again, so that the result compares equal to an entry's text.
    std::wstring text((size_t)length + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, selected, (LPARAM)text.data());
    text.resize((size_t)length);
    return text;
}

// The row of the computer selected before: the same text, else the same
// address (renamed), else the first row.
int RowToSelect(HWND list, const std::vector<NearbyEntry>& entries, const std::wstring& before) {
    // The address is the last parenthesis: a name may hold any text.
    std::wstring beforeAddress;
    size_t open = before.rfind(L" (");
    if (open != std::wstring::npos && before.size() >= open + 3)
        beforeAddress = before.substr(open + 2, before.size() - open - 3);
    int byAddress = -1;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, row, 0);
        if (length < 0)
            continue;
        std::wstring text((size_t)length + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, row, (LPARAM)text.data());
        text.resize((size_t)length);
        if (!before.empty() && text == before)
            return (int)row;
        // An address match is only remembered, not returned, because a later row may still carry
        // the very same text, and that one wins.
        if (byAddress < 0 && !beforeAddress.empty()) {
            // A row number is no index into entries, as the list may order its rows differently;
            // the row's text leads back to its entry.
            for (const NearbyEntry& e : entries) {
                if (e.text == text && e.address == beforeAddress)
                    byAddress = (int)row;
            }
        }
    }
    // Row 0 exists here: the caller returns before asking when there are no entries.
    return byAddress >= 0 ? byAddress : 0;
}

} // namespace

std::vector<NearbyEntry> NearbyEntries(const std::vector<SHNEARBYCOMPUTER>& found,
                                       const FitsText& fits) {
    std::vector<NearbyEntry> entries;
    for (const SHNEARBYCOMPUTER& c : found) {
        if (c.dwFlags & NEARBYF_THIS_COMPUTER)
            continue;
        NearbyEntry e;
        e.address = c.szAddress;
        const std::wstring name = WithoutDeceivingCharacters(c.szName);
        const std::wstring address = L" (" + e.address + L")";
        e.fullText = name + address;
        e.text = FitShorteningStart(name, address, fits);
        entries.push_back(std::move(e));
    }
    return entries;
}

LPCWSTR NearbyNote(DWORD state) {
    switch (state) {
    case NEARBY_NO_SERVICE:
        return L"Nearby computers cannot be found: the Avahi service is not running. Type the "
               L"address instead.";
    case NEARBY_SEARCHED:
        return L"No nearby computer has answered. The other computer must run Zaprel on the same "
               L"network, and firewalls must let in TCP port 2904 and multicast DNS (UDP port "
               L"5353). You can also type its address.";
    // Any other state counts as a search still going on.
    default:
        return L"Looking for nearby computers...";
    }
}

void ShowNearbyEntries(HWND dialog, const std::vector<NearbyEntry>& entries, DWORD state) {
    HWND list = GetDlgItem(dialog, IDC_NEARBY_LIST);
    HWND note = GetDlgItem(dialog, IDC_NEARBY_NOTE);
    std::wstring before = SelectedText(list);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const NearbyEntry& e : entries) {
        LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)e.text.c_str());
        if (row >= 0)
            SendMessageW(list, LB_SETITEMFULLTEXT, (WPARAM)row, (LPARAM)e.fullText.c_str());
    }
    if (entries.empty()) {
        SetWindowTextW(note, NearbyNote(state));
        ShowWindow(list, SW_HIDE);
        ShowWindow(note, SW_SHOW);
        return;
    }
    SendMessageW(list, LB_SETCURSEL, RowToSelect(list, entries, before), 0);
    ShowWindow(note, SW_HIDE);
    // The keys work in the list as soon as it stands in the note's place.
    if (!ShowWindow(list, SW_SHOW))
        SetFocus(list);
}
