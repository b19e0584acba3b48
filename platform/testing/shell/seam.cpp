// The shell's seam for tests (internal/setup_seam.h): its set-up, told to
// fail on request. Otherwise it sets the dialog up, as the program's does.
// The rendezvous's requests to come to the front are counted
// (internal/rendezvous_seam.h).
#include <atomic>

#include "platform/shell/internal/rendezvous_seam.h"
#include "platform/shell/internal/setup_seam.h"
#include "platform/testing/window/ui_testing.h"

namespace {
std::atomic<bool> s_failMenuBar{false};
std::atomic<bool> s_failInitDialog{false};
std::atomic<int> s_foregroundRequests{0};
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

void rendezvousseam::RaiseRequested() {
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

} // namespace uitest
