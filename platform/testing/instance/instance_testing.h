// SPDX-License-Identifier: MIT
// Test views of the instance service: what the rendezvous served. Linked
// apart from the rest of the testing library (platform_testing_instance), so
// that a test without the window system links it alone.
#pragma once

#include <string>

namespace instancetest {

// Requests to come to the front this process served, over all its names.
int RaiseRequestCount();
// The activation token the latest of them handed over (empty: none).
std::string LastActivationToken();

} // namespace instancetest
