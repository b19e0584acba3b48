// SPDX-License-Identifier: MIT
// The descriptors the receives may hold, so that no flood of connections
// takes what the window, the sends and the desktop services need, and no
// receive fails for want of a descriptor once it is accepted.
//
// The server accepts only while the receives have room: the connections
// beyond it wait in the system's queue, untouched. Each accepted connection
// holds its socket, and a running receive its file besides. One remote
// address holds only a share: while it runs its share of receives, its
// further connections wait here (a socket each, no thread) for one of its
// receives to end; past its share of descriptors they are refused, once
// its receives have stopped ending, so that the others are served.
#pragma once

#include "platform/net/winsock.h"
#include "transfer/limits.h"

// What becomes of an accepted connection.
enum class Admission {
    // A new receive worker of the address is to start: it takes the
    // address's connections (TakeConnectionFrom) until none waits.
    Start,
    // A receive worker of the address that runs takes it later.
    Queued,
    // The address holds its share: the caller closes the connection.
    Refused,
};

// Sets the budget from the process's descriptor limit; the server calls it
// once, before its first accept.
void SetUpReceiveBudget();

// Waits until the receives have room for one more.
void WaitForReceiveRoom();

// Places a connection accepted from address (IPv4, network order). One from
// an address that holds its share waits while that address's receives go on
// ending (up to limits.shareWaitMs after the latest), then is refused.
Admission AdmitConnection(ULONG address, SOCKET connection, const TransferLimits& limits);

// For a receive worker of address: the next connection to receive, the
// oldest first; those accepted before the latest Stop are closed instead,
// as Stop breaks off the receives that run. oneEnded: the worker's previous
// receive has ended and released its socket and file. 0 when none waits:
// the worker's place is given back, and the worker ends.
SOCKET TakeConnectionFrom(ULONG address, bool oneEnded);

// A receive worker of address that could not be started gives its place
// back; when no worker of that address runs, its waiting connections are
// closed, since nobody would take them.
void WorkerNotStarted(ULONG address);
