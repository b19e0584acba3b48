// SPDX-License-Identifier: MIT
// The rendezvous's seam for tests (internal/rendezvous_seam.h): limits a test
// may shorten, else the host's; the requests to come to the front are
// counted, and the launch tokens of the latest kept.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/instance/internal/rendezvous_seam.h"
#include "platform/testing/instance/instance_testing.h"

namespace {
std::mutex s_limitsLock;
bool s_ownLimits = false;             // under s_limitsLock
rendezvousseam::Limits s_limits = {}; // under s_limitsLock
std::atomic<int> s_raiseRequests{0};
std::mutex s_tokenLock;
LaunchTokens s_lastTokens; // under s_tokenLock
} // namespace

rendezvousseam::Limits rendezvousseam::CurrentLimits() {
    {
        std::lock_guard<std::mutex> guard(s_limitsLock);
        if (s_ownLimits)
            return s_limits;
    }
    return host::CurrentLimits();
}

void rendezvousseam::RaiseRequested(const LaunchTokens& launch) {
    {
        std::lock_guard<std::mutex> guard(s_tokenLock);
        s_lastTokens = launch;
    }
    ++s_raiseRequests;
}

namespace instancetest {

void SetRendezvousLimits(const rendezvousseam::Limits* limits) {
    std::lock_guard<std::mutex> guard(s_limitsLock);
    s_ownLimits = limits != nullptr;
    if (limits)
        s_limits = *limits;
}

rendezvousseam::Limits HostRendezvousLimits() {
    return rendezvousseam::host::CurrentLimits();
}

int RaiseRequestCount() {
    return s_raiseRequests.load();
}

std::string LastActivationToken() {
    std::lock_guard<std::mutex> guard(s_tokenLock);
    return s_lastTokens.activationToken;
}

std::string LastStartupId() {
    std::lock_guard<std::mutex> guard(s_tokenLock);
    return s_lastTokens.startupId;
}

} // namespace instancetest
