// SPDX-License-Identifier: MIT
// The shell's seam as the program links it: it always sets a dialog up (see
// internal/setup_seam.h). The tests link platform/testing/shell/seam.cpp
// instead.
#include "platform/shell/internal/setup_seam.h"

bool ShellCanSetUp(ShellSetUp) {
    return true;
}
