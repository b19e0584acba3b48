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
    // A receive that brings fewer than floorBytes in any floorWindowMs ends
    // as short.
    DWORD floorWindowMs;
    int64_t floorBytes;
    // Keepalive: the first probe after this many idle seconds, then one every
    // interval; this many unanswered probes end the connection.
    DWORD keepAliveIdleSeconds;
    DWORD keepAliveIntervalSeconds;
    DWORD keepAliveProbes;
    // What a receive must leave free on the store's file system:
    // reservePercent of its size, at most reserveMostBytes.
    DWORD reservePercent;
    int64_t reserveMostBytes;
    // A receive takes the room of its file this many bytes at a time, ahead
    // of what has arrived.
    int64_t roomStepBytes;
    // A connection whose worker cannot start is tried again every
    // threadRetryMs for threadGiveUpMs, then closed.
    DWORD threadRetryMs;
    DWORD threadGiveUpMs;
    // A receive worker with no connection left waits this long for another
    // address to serve before its thread ends.
    DWORD workerIdleMs;
    // While another program holds the port, the server tries again this often.
    DWORD portRetryMs;
    // A question whether to receive a file is declined when it has no
    // answer this long after its box opened.
    DWORD askAnswerMs;
    // An answer holds for an address this long: after a decline, and after
    // the last receive of an accepted address has ended.
    DWORD askMemoryMs;
    // A connection from an address that holds its share of the receives
    // waits this long after the address's latest receive ended for one more
    // to end; then it is refused, so that a peer that holds its receives
    // does not hold up the connections of others behind it.
    DWORD shareWaitMs;
    // Once the user has dismissed a box that a peer caused, further such
    // failures for this long show on the status line and the desktop only.
    DWORD peerBoxQuietMs;
    // A send whose receiver takes no byte for sendNoticeMs says so; after
    // sendStallMs without a byte taken it ends as not sent. A receiver that
    // asks its user first answers well within that.
    DWORD sendNoticeMs;
    DWORD sendStallMs;
    // Once the receiver has every byte, the sender waits this long for its
    // close, which says that it kept the file. A receiver that asks its user
    // may have read a small file whole before the answer comes, so the wait
    // outlasts the question as the stall limit does.
    DWORD sendCloseWaitMs;
};

// The program's limits.
constexpr TransferLimits PROGRAM_TRANSFER_LIMITS = {
    30000,     // headerMs
    30000,     // idleMs
    60000,     // floorWindowMs
    1024,      // floorBytes
    60,        // keepAliveIdleSeconds
    10,        // keepAliveIntervalSeconds
    9,         // keepAliveProbes
    1,         // reservePercent
    256 << 20, // reserveMostBytes
    16 << 20,  // roomStepBytes
    50,        // threadRetryMs
    5000,      // threadGiveUpMs
    5000,      // workerIdleMs
    3000,      // portRetryMs
    60000,     // askAnswerMs
    120000,    // askMemoryMs
    3000,      // shareWaitMs
    30000,     // peerBoxQuietMs
    5000,      // sendNoticeMs
    90000,     // sendStallMs
    90000,     // sendCloseWaitMs
};

// The limits in force: the program's (transfer/limits.cpp); tests link
// shorter ones in its place.
TransferLimits CurrentTransferLimits();

// Whether a receive keeps pace: at least minBytes in every windowMs since
// Restart, the window sliding with the time. The arrivals are counted in
// slots of a 240th of the window, each taken as whole: a window is read as
// up to one slot longer than it is, never shorter.
class RateFloor {
  public:
    RateFloor(DWORD windowMs, int64_t minBytes);
    void Restart(DWORD now);
    // Counts bytes that arrived at now; false when the floor was broken
    // before they came.
    bool Keeps(DWORD now, int64_t bytes);
    // Milliseconds from now until the floor breaks unless more bytes come;
    // 0 when it is broken now.
    DWORD MsUntilBroken(DWORD now);

  private:
    static constexpr int SLOTS = 241;
    // Moves the newest slot on to now, emptying those passed over.
    void Advance(DWORD now);

    DWORD windowMs_;
    int64_t minBytes_;
    DWORD slotMs_;
    DWORD last_ = 0;
    uint64_t elapsedMs_ = 0; // since Restart, as of last_
    uint64_t newest_ = 0;    // the slot of elapsedMs_
    uint32_t bytes_[SLOTS] = {};
};
