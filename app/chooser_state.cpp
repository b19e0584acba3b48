// SPDX-License-Identifier: MIT
#include "app/chooser_state.h"

namespace {
bool s_chooserOpen = false; // UI thread
} // namespace

bool ChooserIsOpen() {
    return s_chooserOpen;
}

void SetChooserOpen(bool open) {
    s_chooserOpen = open;
}
