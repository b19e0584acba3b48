// SPDX-License-Identifier: MIT
// Test hooks of the nearby service: the testing library's calls of
// platform/nearby/nearby.h stand in for the daemon, and a test feeds them
// what a browse finds. Program code never includes this.
#pragma once

#include <string>

#include "platform/nearby/nearby.h"

namespace nearbytest {

// Back to the start: nothing found, no browse.
void Reset();
// The feed every browse sees; each change posts the browse's message.
// Starts as NEARBY_SEARCHING with nothing found.
void SetState(DWORD state);
void Appear(const std::wstring& name, const std::wstring& address, bool thisComputer = false);
void Vanish(const std::wstring& name, const std::wstring& address);
// The same computer under another name (another took its name).
void Rename(const std::wstring& from, const std::wstring& to);
// Browses started and not yet ended, and the type the last one looked for.
int OpenBrowses();
std::wstring BrowsedType();

// What SHAnnounceNearby was last asked for, and whether it still stands.
struct Announcement {
    bool on = false;
    std::wstring type, text;
    WORD port = 0;
};
Announcement Announced();
void ResetAnnouncement();

} // namespace nearbytest
