// SPDX-License-Identifier: MIT
// The per-thread last error number.
#include "platform/base/base.h"

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}
