// SPDX-License-Identifier: MIT
// The shell's seam for tests (internal/setup_seam.h): its set-up, told to
// fail on request. Otherwise it sets the dialog up, as the program's does.
// The rendezvous's requests to come to the front are counted, and the
// activation token of the latest kept (internal/rendezvous_seam.h).
#include <atomic>
#include <mutex>
#include <string>

#include "platform/instance/internal/rendezvous_seam.h"
#include "platform/shell/internal/setup_seam.h"
#include "platform/testing/window/ui_testing.h"

namespace {
std::atomic<bool> s_failMenuBar{false};
std::atomic<bool> s_failInitDialog{false};
std::atomic<int> s_foregroundRequests{0};
std::mutex s_tokenLock;
std::string s_lastToken; // under s_tokenLock
} // namespace

bool ShellCanSetUp(ShellSetUp step) {
    switch (step) {
    case ShellSetUp::MenuBar:
        return !s_failMenuBar.load();
    case ShellSetUp::InitDialog:
        return !s_failInitDialog.load();
    }
    return true;
}

void rendezvousseam::RaiseRequested(const std::string& activationToken) {
    {
        std::lock_guard<std::mutex> guard(s_tokenLock);
        s_lastToken = activationToken;
    }
    ++s_foregroundRequests;
}

namespace uitest {

void FailShellSetUp(bool menuBar, bool initDialog) {
    s_failMenuBar = menuBar;
    s_failInitDialog = initDialog;
}

int ForegroundRequestCount() {
    return s_foregroundRequests.load();
}

std::string LastActivationToken() {
    std::lock_guard<std::mutex> guard(s_tokenLock);
    return s_lastToken;
}

} // namespace uitest
