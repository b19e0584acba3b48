// SPDX-License-Identifier: MIT
// CurrentTransferLimits for tests (see test_limits.h).
#include "tests/transfer/test_limits.h"

#include <mutex>

namespace {

// Keeps one mutex-guarded set of limits for the process, which tests change in place and readers
// take as a copy, so later changes leave that copy alone.
std::mutex s_lock;
TransferLimits s_limits = PROGRAM_TRANSFER_LIMITS;

} // namespace

void ChangeTestLimits(const std::function<void(TransferLimits&)>& change) {
    std::lock_guard<std::mutex> hold(s_lock);
    // Runs under the lock, so change must not call back into these functions.
    change(s_limits);
}

void ResetTestLimits() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_limits = PROGRAM_TRANSFER_LIMITS;
}

TransferLimits CurrentTransferLimits() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_limits;
}
