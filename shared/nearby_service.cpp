// SPDX-License-Identifier: MIT
// The announcement of this copy's server.
#include "shared/nearby_service.h"

#include <cwchar>

#include "platform/base/mutex.h"
#include "platform/nearby/nearby.h"

#ifndef ZAPREL_VERSION
#error "ZAPREL_VERSION names the program's version"
#endif

// Announces and withdraws this copy's server through the shell.
#define WIDEN2(text) L##text
// The extra step expands ZAPREL_VERSION before L is pasted on; pasting directly would yield the
// name LZAPREL_VERSION.
#define WIDEN(text) WIDEN2(text)

void AnnounceThisCopy(WORD port) {
    SHNEARBYSERVICE service = {};
    service.cbSize = sizeof service;
    service.pszType = NEARBY_SERVICE_TYPE;
    service.wPort = port;
    service.pszText = L"version=" WIDEN(ZAPREL_VERSION);
    SHAnnounceNearby(&service);
}

void WithdrawThisCopy() {
    SHWithdrawNearby();
}

namespace {

Mutex s_namesLock;
HNEARBY s_names GUARDED_BY(s_namesLock) = nullptr;

// More computers than a network of people is likely to show at once.
constexpr int NEARBY_LOOKED_AT = 64;

} // namespace

void KeepNearbyNames(bool on) {
    MutexLock hold(s_namesLock);
    if (on && !s_names) {
        // No window is told of changes: the list is read when a name is wanted.
        s_names = SHBrowseNearby(NEARBY_SERVICE_TYPE, nullptr, 0);
    } else if (!on && s_names) {
        SHEndBrowseNearby(s_names);
        s_names = nullptr;
    }
}

bool NearbyNameOf(LPCWSTR address, WCHAR* name, int size) {
    static SHNEARBYCOMPUTER found[NEARBY_LOOKED_AT];
    MutexLock hold(s_namesLock);
    if (!s_names || !address)
        return false;
    int count = SHGetNearbyComputers(s_names, found, NEARBY_LOOKED_AT, nullptr);
    for (int i = 0; i < count && i < NEARBY_LOOKED_AT; ++i) {
        if (std::wcscmp(found[i].szAddress, address) != 0)
            continue;
        if ((int)std::wcslen(found[i].szName) >= size)
            return false;
        std::wcscpy(name, found[i].szName);
        return true;
    }
    return false;
}
