// SPDX-License-Identifier: MIT
// The nearby-computers chooser's list: what the browse has found, shown as
// "name (address)" sorted by name, this computer's own copy left out; while
// nothing is shown, a note in the list's place says why.
#pragma once

#include <string>
#include <vector>

#include "platform/nearby/nearby.h"

#include "shared/text_fit.h"

// One computer as the list shows it.
struct NearbyEntry {
    std::wstring text;     // "name (address)", the name shortened to fit
    std::wstring fullText; // "name (address)" whole
    std::wstring address;  // dotted IPv4
};

// The entries to show for what a browse found: other computers only. The
// address is always in view: a name too long for a row (fits) is shortened
// with "…", never the address; characters that could hide or reorder it
// are shown as "_".
std::vector<NearbyEntry> NearbyEntries(const std::vector<SHNEARBYCOMPUTER>& found,
                                       const FitsText& fits);

// What the note says while the list is empty, for a browse's state.
LPCWSTR NearbyNote(DWORD state);

// Fills the chooser's list with `entries`, each row's whole text its tooltip
// and its name for assistive technology, keeping the selection on the same
// computer where it is still there; shows the note for `state` instead of the
// list when there are none.
void ShowNearbyEntries(HWND dialog, const std::vector<NearbyEntry>& entries, DWORD state);
