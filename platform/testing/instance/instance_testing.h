// SPDX-License-Identifier: MIT
// Test switches and views of the instance service: the rendezvous's limits,
// and what it served. Linked
// apart from the rest of the testing library (platform_testing_instance), so
// that a test without the window system links it alone.
#pragma once

#include <string>

#include "platform/instance/internal/rendezvous_seam.h"

namespace instancetest {

// The limits the rendezvous holds its clients to from now on (null: the
// host's again), and the host's own.
void SetRendezvousLimits(const rendezvousseam::Limits* limits);
rendezvousseam::Limits HostRendezvousLimits();

// Requests to come to the front this process served, over all its names.
int RaiseRequestCount();
// The activation token and the startup ID the latest of them handed over
// (empty: none).
std::string LastActivationToken();
std::string LastStartupId();

} // namespace instancetest
