// SPDX-License-Identifier: MIT
// The rendezvous's seam as the program links it: it has nothing to do when a
// request is served (internal/rendezvous_seam.h). The tests link
// platform/testing/instance/seam.cpp instead.
#include "platform/instance/internal/rendezvous_seam.h"

void rendezvousseam::RaiseRequested(const std::string&) {}
