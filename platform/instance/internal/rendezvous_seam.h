// SPDX-License-Identifier: MIT
// Where the rendezvous tells of a request it served: another copy asked this
// one to come to the front. The host has nothing more to do with it: the
// program's seam (platform/instance/seam.cpp) does nothing; the testing library
// links a variant that counts the requests, so the program holds no count.
#pragma once

#include <string>

namespace rendezvousseam {

// A request to come to the front arrived, before the listener hears of it
// (the event loop's thread), with the activation token it handed over
// (empty: none).
void RaiseRequested(const std::string& activationToken);

} // namespace rendezvousseam
