// SPDX-License-Identifier: MIT
// Notices on the status line (see notice.h).
#include "shared/notice.h"

#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "shared/status.h"

namespace {

Mutex s_lock; // also orders the notices shown
bool s_holding GUARDED_BY(s_lock) = false;
std::vector<std::wstring> s_held GUARDED_BY(s_lock);

} // namespace

void HoldNotices() {
    MutexLock hold(s_lock);
    s_holding = true;
}

void ReleaseNotices() {
    MutexLock hold(s_lock);
    s_holding = false;
    for (const std::wstring& text : s_held)
        SetStatusText(text.c_str());
    s_held.clear();
}

void ShowNotice(LPCWSTR text) {
    MutexLock hold(s_lock);
    if (s_holding)
        s_held.emplace_back(text);
    else
        SetStatusText(text);
}
