// SPDX-License-Identifier: MIT
// One box for the failures peers cause, then quiet for a while.
#include "transfer/peer_box.h"

#include "platform/base/mutex.h"
#include "shared/status.h"
#include "transfer/limits.h"

namespace {

Mutex s_lock;
bool s_open GUARDED_BY(s_lock) = false;
bool s_dismissed GUARDED_BY(s_lock) = false;
DWORD s_dismissedAt GUARDED_BY(s_lock) = 0;

// Whether a box may show now; it is counted as open from then on.
bool TakeTurn(DWORD quietMs) {
    MutexLock hold(s_lock);
    if (s_open || (s_dismissed && GetTickCount() - s_dismissedAt < quietMs))
        return false;
    s_open = true;
    return true;
}

void Dismissed() {
    MutexLock hold(s_lock);
    s_open = false;
    s_dismissed = true;
    s_dismissedAt = GetTickCount();
}

} // namespace

void ShowPeerFailure(LPCWSTR text, LPCWSTR file, int64_t declared, int64_t received) {
    if (TakeTurn(CurrentTransferLimits().peerBoxQuietMs)) {
        ShowPeerError(text);
        Dismissed();
        return;
    }
    NoticeReceiveFailure(file, declared, received, text);
}
