// SPDX-License-Identifier: MIT
#include <cstdint>

#include "transfer/limits.h"

RateFloor::RateFloor(DWORD windowMs, int64_t minBytes)
    : windowMs_(windowMs), minBytes_(minBytes),
      slotMs_(windowMs / (SLOTS - 1) + (windowMs % (SLOTS - 1) ? 1 : 0)) {
    if (slotMs_ == 0)
        slotMs_ = 1;
}

void RateFloor::Restart(DWORD now) {
    last_ = now;
    elapsedMs_ = 0;
    newest_ = 0;
    for (uint32_t& slot : bytes_)
        slot = 0;
}

void RateFloor::Advance(DWORD now) {
    // The ticks wrap after 49 days; their differences do not.
    elapsedMs_ += (DWORD)(now - last_);
    last_ = now;
    const uint64_t slot = elapsedMs_ / slotMs_;
    for (uint64_t s = newest_ + 1; s <= slot && s <= newest_ + SLOTS; ++s)
        bytes_[s % SLOTS] = 0;
    newest_ = slot;
}

DWORD RateFloor::MsUntilBroken(DWORD now) {
    Advance(now);
    if (minBytes_ <= 0)
        return 0xFFFFFFFFu;
    // The latest minBytes began to arrive in slot j: taken as arriving at
    // its end, they keep the floor until a window after it.
    uint64_t breaks = 0;
    int64_t sum = 0;
    const uint64_t oldest = newest_ >= SLOTS - 1 ? newest_ - (SLOTS - 1) : 0;
    for (uint64_t j = newest_ + 1; j-- > oldest;) {
        sum += bytes_[j % SLOTS];
        if (sum >= minBytes_) {
            breaks = (j + 1) * slotMs_ + windowMs_;
            break;
        }
    }
    // Without them the floor holds only to the end of the first window
    // (what came before the oldest slot lies a window back already).
    if (breaks < windowMs_)
        breaks = windowMs_;
    if (breaks <= elapsedMs_)
        return 0;
    const uint64_t left = breaks - elapsedMs_;
    return left > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)left;
}

bool RateFloor::Keeps(DWORD now, int64_t bytes) {
    const bool kept = MsUntilBroken(now) > 0;
    uint32_t& slot = bytes_[newest_ % SLOTS];
    const uint64_t sum = (uint64_t)slot + (uint64_t)(bytes > 0 ? bytes : 0);
    slot = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)sum;
    return kept;
}
