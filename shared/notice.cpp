// SPDX-License-Identifier: MIT
// Notices on the status line (see notice.h).
#include "shared/notice.h"

#include <mutex>
#include <string>
#include <vector>

#include "shared/status.h"

namespace {

std::mutex s_lock; // guards what follows, and orders the notices shown
bool s_holding = false;
std::vector<std::wstring> s_held;

} // namespace

void HoldNotices() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_holding = true;
}

void ReleaseNotices() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_holding = false;
    for (const std::wstring& text : s_held)
        SetStatusText(text.c_str());
    s_held.clear();
}

void ShowNotice(LPCWSTR text) {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_holding)
        s_held.emplace_back(text);
    else
        SetStatusText(text);
}
