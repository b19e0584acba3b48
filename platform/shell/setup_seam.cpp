// The shell's answer to whether it sets a dialog up: always (see
// internal/setup_seam.h). Weak, so that a test's variant takes its place at
// link time.
#include "platform/shell/internal/setup_seam.h"

__attribute__((weak)) bool ShellCanSetUp(ShellSetUp) {
    return true;
}
