// SPDX-License-Identifier: MIT
// The rendezvous's seam for tests (internal/rendezvous_seam.h): the requests
// to come to the front are counted, and the activation token of the latest
// kept.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/instance/internal/rendezvous_seam.h"
#include "platform/testing/instance/instance_testing.h"

namespace {
std::atomic<int> s_raiseRequests{0};
std::mutex s_tokenLock;
std::string s_lastToken; // under s_tokenLock
} // namespace

void rendezvousseam::RaiseRequested(const std::string& activationToken) {
    {
        std::lock_guard<std::mutex> guard(s_tokenLock);
        s_lastToken = activationToken;
    }
    ++s_raiseRequests;
}

namespace instancetest {

int RaiseRequestCount() {
    return s_raiseRequests.load();
}

std::string LastActivationToken() {
    std::lock_guard<std::mutex> guard(s_tokenLock);
    return s_lastToken;
}

} // namespace instancetest
