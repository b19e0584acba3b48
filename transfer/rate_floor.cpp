// SPDX-License-Identifier: MIT
#include "transfer/limits.h"

// Sums arriving bytes and judges them at the first call after the window has passed.
void RateFloor::Restart(DWORD now) {
    windowStart_ = now;
    inWindow_ = 0;
}

bool RateFloor::Keeps(DWORD now, int64_t bytes) {
    inWindow_ += bytes;
    // Unsigned subtraction stays right across a tick wrap.
    if (now - windowStart_ < windowMs_)
        return true;
    bool kept = inWindow_ >= minBytes_;
    Restart(now);
    return kept;
}
