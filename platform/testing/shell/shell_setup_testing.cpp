// The shell's set-up, told to fail on request: this definition of
// ShellCanSetUp takes the place of the program's (a weak one) in every test
// that links it, which every test that calls FailShellSetUp does.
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
