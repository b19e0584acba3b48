// SPDX-License-Identifier: MIT
// The browse calls of the nearby service over a feed that tests set (see
// nearby_testing.h).
#include "platform/testing/nearby/nearby_testing.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/window_post.h"

namespace {

// Stands in for the browse calls with a feed held in memory. A test changes the search state or
// the list of computers, and the change posts a message to the window of each open browse. The
// program then calls SHGetNearbyComputers, which hands out the whole current list, not the
// difference, and lets the next change post again. One mutex guards all of this, so the test and
// the program may call from different threads.
struct Found {
    std::wstring name, address;
    bool thisComputer;
};

struct FakeBrowse {
    HWND window;
    UINT message;
    // True from a successful post until the browse is next read, so several changes in a row leave
    // one message waiting. After a failed post it stays false and the next change tries again.
    bool posted = false;
};

std::mutex s_lock;
DWORD s_state = NEARBY_SEARCHING;
std::vector<Found> s_found;
std::map<int, FakeBrowse> s_browses;
// Starts at 1 so that a handle is not null. Reset leaves it running, so a handle from before a
// Reset does not match a later browse.
int s_nextId = 1;
std::wstring s_type;

// Under s_lock.
void NotifyAll() {
    for (auto& [id, b] : s_browses) {
        if (!b.posted)
            b.posted = PostToWindow(b.window, b.message, 0, 0) != FALSE;
    }
}

} // namespace

namespace nearbytest {

void Reset() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_state = NEARBY_SEARCHING;
    s_found.clear();
    s_browses.clear();
    s_type.clear();
}

void SetState(DWORD state) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_state = state;
    NotifyAll();
}

void Appear(const std::wstring& name, const std::wstring& address, bool thisComputer) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_found.push_back({name, address, thisComputer});
    NotifyAll();
}

void Vanish(const std::wstring& name, const std::wstring& address) {
    std::lock_guard<std::mutex> hold(s_lock);
    std::erase_if(s_found, [&](const Found& f) { return f.name == name && f.address == address; });
    NotifyAll();
}

void Rename(const std::wstring& from, const std::wstring& to) {
    std::lock_guard<std::mutex> hold(s_lock);
    for (Found& f : s_found) {
        if (f.name == from)
            f.name = to;
    }
    NotifyAll();
}

int OpenBrowses() {
    std::lock_guard<std::mutex> hold(s_lock);
    return (int)s_browses.size();
}

std::wstring BrowsedType() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_type;
}

} // namespace nearbytest

HNEARBY SHBrowseNearby(LPCWSTR type, HWND window, UINT message) {
    if (!type)
        return nullptr;
    std::lock_guard<std::mutex> hold(s_lock);
    int id = s_nextId++;
    s_browses[id] = {window, message};
    s_type = type;
    return (HNEARBY)(intptr_t)id;
}

int SHGetNearbyComputers(HNEARBY browse, SHNEARBYCOMPUTER* found, int capacity, DWORD* state) {
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = s_browses.find((int)(intptr_t)browse);
    if (it == s_browses.end())
        return -1;
    // Cleared under the same lock as the read below, so a change that comes after this read posts
    // a new message.
    it->second.posted = false;
    if (state)
        *state = s_state;
    int count = 0;
    for (const Found& f : s_found) {
        // Counting goes on past the capacity: with 3 found and room for 2, two entries are filled
        // and 3 is returned. A null array just counts.
        if (found && count < capacity) {
            SHNEARBYCOMPUTER& c = found[count];
            c = {};
            // std::wstring::copy writes no terminator; the cleared entry and the length of one
            // less than the array supply it.
            f.name.copy(c.szName, NEARBY_NAME_CHARS - 1);
            f.address.copy(c.szAddress, NEARBY_ADDRESS_CHARS - 1);
            c.dwFlags = f.thisComputer ? NEARBYF_THIS_COMPUTER : 0;
        }
        ++count;
    }
    return count;
}

BOOL SHEndBrowseNearby(HNEARBY browse) {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_browses.erase((int)(intptr_t)browse) ? TRUE : FALSE;
}
