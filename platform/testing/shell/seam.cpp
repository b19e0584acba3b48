// SPDX-License-Identifier: MIT
// The shell's seam for tests (internal/setup_seam.h): its set-up, told to
// fail on request. Otherwise it sets the dialog up, as the program's does.
#include <atomic>

#include "platform/shell/internal/setup_seam.h"
#include "platform/testing/window/ui_testing.h"

namespace {
std::atomic<bool> s_failMenuBar{false};
std::atomic<bool> s_failInitDialog{false};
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

namespace uitest {

void FailShellSetUp(bool menuBar, bool initDialog) {
    s_failMenuBar = menuBar;
    s_failInitDialog = initDialog;
}

} // namespace uitest
