// SPDX-License-Identifier: MIT
// The one module of the process: its instance handle.
#include "platform/gdi/internal/module.h"

namespace {
int s_module;
}

HINSTANCE ThisModuleInstance() {
    return reinterpret_cast<HINSTANCE>(&s_module);
}
