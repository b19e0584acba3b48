// SPDX-License-Identifier: MIT
// The time, rate and space limits every connection is held to, so that no
// peer can hold a worker, a socket or the disk for as long as it likes.
#pragma once

#include <cstdint>

#include "platform/base/base.h"

struct TransferLimits {
    // The header must be complete this long after the accept.
    DWORD headerMs;
    // A connection that brings no byte for this long ends the receive.
    DWORD idleMs;
    // A receive that brings fewer than floorBytes in a floorWindowMs ends
    // as short.
    DWORD floorWindowMs;
    int64_t floorBytes;
    // Keepalive: the first probe after this many idle seconds, then one every
    // interval; this many unanswered probes end the connection.
    DWORD keepAliveIdleSeconds;
    DWORD keepAliveIntervalSeconds;
    DWORD keepAliveProbes;
    // What a declared size must leave free on the store's file system.
    int64_t freeSpaceReserve;
    // A connection whose worker cannot start is tried again every
    // threadRetryMs for threadGiveUpMs, then closed.
    DWORD threadRetryMs;
    DWORD threadGiveUpMs;
    // While another program holds the port, the server tries again this often.
    DWORD portRetryMs;
    // A send whose receiver takes no byte for sendNoticeMs says so; after
    // sendStallMs without a byte taken it ends as not sent. A receiver that
    // asks its user first answers well within that.
    DWORD sendNoticeMs;
    DWORD sendStallMs;
    // Once the receiver has every byte, the sender waits this long for its
    // close, which says that it kept the file.
    DWORD sendCloseWaitMs;
};

// The program's limits.
constexpr TransferLimits PROGRAM_TRANSFER_LIMITS = {
    30000,   // headerMs
    30000,   // idleMs
    60000,   // floorWindowMs
    1024,    // floorBytes
    60,      // keepAliveIdleSeconds
    10,      // keepAliveIntervalSeconds
    9,       // keepAliveProbes
    1 << 20, // freeSpaceReserve
    50,      // threadRetryMs
    5000,    // threadGiveUpMs
    3000,    // portRetryMs
    5000,    // sendNoticeMs
    90000,   // sendStallMs
    30000,   // sendCloseWaitMs
};

// The limits in force: the program's (transfer/limits.cpp); tests link
// shorter ones in its place.
TransferLimits CurrentTransferLimits();

// Whether a receive keeps pace: at least minBytes in each window of
// windowMs, counted from Restart.
class RateFloor {
  public:
    RateFloor(DWORD windowMs, int64_t minBytes) : windowMs_(windowMs), minBytes_(minBytes) {}
    void Restart(DWORD now);
    // Counts bytes that arrived at now; false once a whole window has passed
    // with fewer than minBytes.
    bool Keeps(DWORD now, int64_t bytes);

  private:
    DWORD windowMs_;
    int64_t minBytes_;
    DWORD windowStart_ = 0;
    int64_t inWindow_ = 0;
};
