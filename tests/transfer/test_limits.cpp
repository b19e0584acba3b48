// SPDX-License-Identifier: MIT
// CurrentTransferLimits for tests (see test_limits.h).
#include "tests/transfer/test_limits.h"

#include <mutex>

namespace {

TransferLimits StartingLimits() {
    TransferLimits limits = PROGRAM_TRANSFER_LIMITS;
    limits.peerBoxQuietMs = 0;
    return limits;
}

// Guards s_limits, since worker threads read it while a test may be changing it.
std::mutex s_lock;
TransferLimits s_limits = StartingLimits();

} // namespace

void ChangeTestLimits(const std::function<void(TransferLimits&)>& change) {
    // The lock is held while change runs, so change must not call back into these functions:
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> hold(s_lock);
    change(s_limits);
}

void ResetTestLimits() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_limits = StartingLimits();
}

TransferLimits CurrentTransferLimits() {
    std::lock_guard<std::mutex> hold(s_lock);
    // Returns a copy, so later changes don't reach a caller that already has its limits.
    return s_limits;
}
