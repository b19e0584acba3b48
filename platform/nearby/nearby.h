// SPDX-License-Identifier: MIT
// Nearby computers: this copy announced on the local network, and the other
// copies found there, by DNS-SD over multicast DNS through the system's Avahi
// daemon. Every call returns at once from any thread; the service works on a
// thread of its own and never waits for the UI thread.
#pragma once

#include "platform/base/base.h"

// An instance name (at most 63 bytes of UTF-8) and its terminator.
#define NEARBY_NAME_CHARS 64
// A dotted IPv4 address and its terminator.
#define NEARBY_ADDRESS_CHARS 16

// What to announce.
struct SHNEARBYSERVICE {
    DWORD cbSize;    // sizeof(SHNEARBYSERVICE)
    LPCWSTR pszType; // the DNS-SD service type, "_name._tcp"
    WORD wPort;      // the TCP port it listens on
    LPCWSTR pszText; // one TXT entry "key=value", or null for none
};

// Announces the service under the computer's host name until
// SHWithdrawNearby; when another announces that name, Avahi's next free
// name is taken ("name #2"). The announcement follows the daemon: it is made
// once the daemon runs and made again when the daemon restarts. It ends with
// the process, too. A second call replaces the first. FALSE only for a
// malformed request.
BOOL SHAnnounceNearby(const SHNEARBYSERVICE* service);
// Takes the announcement back (nothing happens without one).
BOOL SHWithdrawNearby();

typedef struct HNEARBY__* HNEARBY;

// States of a browse.
#define NEARBY_STARTING 0   // not yet known whether the daemon is there
#define NEARBY_NO_SERVICE 1 // no Avahi daemon (or no system bus); tried again now and then
#define NEARBY_SEARCHING 2  // browsing, for less than NEARBY_QUIET_MS
#define NEARBY_SEARCHED 3   // browsing for NEARBY_QUIET_MS and more

// How long a browse searches before it counts as having had its answers.
#define NEARBY_QUIET_MS 4000

// dwFlags of a computer found.
#define NEARBYF_THIS_COMPUTER 0x0001 // announced from this computer

struct SHNEARBYCOMPUTER {
    WCHAR szName[NEARBY_NAME_CHARS];       // the instance name
    WCHAR szAddress[NEARBY_ADDRESS_CHARS]; // its IPv4 address, dotted
    DWORD dwFlags;
};

// Starts looking for services of this type. Whenever what was found or the
// state changes, `message` (wParam and lParam 0) is posted to `window`; one
// message at a time: the next is posted only after SHGetNearbyComputers has
// read the last change. With no window nothing is posted, and the computers
// found are read whenever they are wanted. Null for a malformed request or when the service
// cannot start.
HNEARBY SHBrowseNearby(LPCWSTR type, HWND window, UINT message);
// Copies up to `capacity` of the computers found into `found`, in no
// particular order, one entry per name and address, and the state into
// `*state` (when given). Returns how many were found in all, which may
// exceed `capacity`; -1 for an unknown handle.
int SHGetNearbyComputers(HNEARBY browse, SHNEARBYCOMPUTER* found, int capacity, DWORD* state);
// Ends the browse: no message is posted for it once this returns.
BOOL SHEndBrowseNearby(HNEARBY browse);
