// SPDX-License-Identifier: MIT
// The program's limits. This file holds nothing else: a test links its own
// CurrentTransferLimits in its place.
#include "transfer/limits.h"

TransferLimits CurrentTransferLimits() {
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
