// SPDX-License-Identifier: MIT
// The announcement calls of the nearby service, recorded for tests (see
// nearby_testing.h). Apart from the browse calls, so that tests over a fake
// window link these alone.
#include <mutex>

#include "platform/testing/nearby/nearby_testing.h"

namespace {
std::mutex s_lock;
nearbytest::Announcement s_announced;
} // namespace

namespace nearbytest {
Announcement Announced() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_announced;
}

void ResetAnnouncement() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_announced = {};
}
} // namespace nearbytest

BOOL SHAnnounceNearby(const SHNEARBYSERVICE* service) {
    if (!service || service->cbSize != sizeof(SHNEARBYSERVICE) || !service->pszType)
        return FALSE;
    std::lock_guard<std::mutex> hold(s_lock);
    s_announced.on = true;
    s_announced.type = service->pszType;
    s_announced.text = service->pszText ? service->pszText : L"";
    s_announced.port = service->wPort;
    return TRUE;
}

BOOL SHWithdrawNearby() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_announced.on = false;
    return TRUE;
}
