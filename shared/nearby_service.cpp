// SPDX-License-Identifier: MIT
// The announcement of this copy's server.
#include "shared/nearby_service.h"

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
