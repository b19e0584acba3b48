// SPDX-License-Identifier: MIT
// CurrentTransferLimits for tests (see test_limits.h).
#include "tests/transfer/test_limits.h"

#include <mutex>

namespace {

TransferLimits ProgramLimits() {
    TransferLimits limits;
    limits.headerMs = 30000;
    limits.idleMs = 30000;
    limits.floorWindowMs = 60000;
    limits.floorBytes = 1024;
    limits.keepAliveIdleSeconds = 60;
    limits.keepAliveIntervalSeconds = 10;
    limits.keepAliveProbes = 9;
    limits.freeSpaceReserve = 1 << 20;
    limits.threadRetryMs = 50;
    limits.threadGiveUpMs = 5000;
    limits.portRetryMs = 3000;
    return limits;
}

std::mutex s_lock;
TransferLimits s_limits = ProgramLimits();

} // namespace

void ChangeTestLimits(const std::function<void(TransferLimits&)>& change) {
    std::lock_guard<std::mutex> hold(s_lock);
    change(s_limits);
}

void ResetTestLimits() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_limits = ProgramLimits();
}

TransferLimits CurrentTransferLimits() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_limits;
}
