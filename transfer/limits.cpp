// SPDX-License-Identifier: MIT
// The program's limits. This file holds nothing else: a test links its own
// CurrentTransferLimits in its place.
#include "transfer/limits.h"

TransferLimits CurrentTransferLimits() {
    return PROGRAM_TRANSFER_LIMITS;
}
