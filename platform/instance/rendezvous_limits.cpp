// SPDX-License-Identifier: MIT
// The limits a published name holds its clients to (internal/rendezvous_seam.h).
#include "platform/instance/internal/rendezvous_seam.h"

namespace rendezvousseam::host {

Limits CurrentLimits() {
    Limits limits;
    // A copy asks once and goes; more at once are a burst of copies started
    // together, which wait their turn in the system's queue.
    limits.clients = 16;
    // The largest request a copy sends is a command line's files (bounded by
    // the system's argument limit, and by what WM_COPYDATA's receiver reads)
    // in base64.
    limits.longestRequest = 8u << 20;
    // Room for two of the largest at once.
    limits.heldBytes = 2 * limits.longestRequest;
    // A copy sends its request at once and reads the answer within its own
    // limit of a second for each step.
    limits.requestMs = 10000;
    return limits;
}

} // namespace rendezvousseam::host
