// SPDX-License-Identifier: MIT
// The rendezvous's seam as the program links it: the host's limits, and
// nothing to do when a request is served (internal/rendezvous_seam.h). The
// tests link platform/testing/instance/seam.cpp instead.
#include "platform/instance/internal/rendezvous_seam.h"

rendezvousseam::Limits rendezvousseam::CurrentLimits() {
    return host::CurrentLimits();
}

void rendezvousseam::RaiseRequested(const LaunchTokens&) {}
