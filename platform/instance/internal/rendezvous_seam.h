// SPDX-License-Identifier: MIT
// Where the rendezvous meets what the tests may change: the limits a
// published name holds its clients to, and the requests to come to the front
// it served. The program's seam (platform/instance/seam.cpp) takes the
// host's limits and does nothing with a request; the testing library links a
// variant that can shorten the limits and counts the requests, so that the
// program holds no switch and no count.
#pragma once

#include <cstddef>
#include <string>

#include "platform/instance/launch_tokens.h"

namespace rendezvousseam {

// What the connections to this copy's names may take, over all its names.
struct Limits {
    // Connections served at once; further ones wait in the system's queue
    // until one of these ends.
    size_t clients;
    // Bytes of requests not yet complete, held over all connections; the
    // connection that would hold more is closed.
    size_t heldBytes;
    // The longest request line; a connection that goes past it without a
    // line end is closed.
    size_t longestRequest;
    // How long a connection has for each request, from its accept or from
    // the answer to its previous one; then it is closed.
    int requestMs;
};

// The limits in force, read when a connection is accepted or served.
Limits CurrentLimits();

// A request to come to the front arrived, before the listener hears of it
// (the event loop's thread), with the launch tokens it handed over (each
// empty: none).
void RaiseRequested(const LaunchTokens& launch);

} // namespace rendezvousseam

namespace rendezvousseam::host {

Limits CurrentLimits();

} // namespace rendezvousseam::host
