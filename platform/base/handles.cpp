// SPDX-License-Identifier: MIT
// CloseHandle for every handle the layer gives out.
#include "platform/base/handles.h"

#include <atomic>

#include "platform/base/base.h"

namespace {
std::atomic<handles::DriverCloser> s_driverCloser{nullptr};
} // namespace

void handles::SetDriverCloser(DriverCloser closer) {
    s_driverCloser = closer;
}

BOOL CloseHandle(HANDLE handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // INVALID_HANDLE_VALUE has every bit set, the driver tag included, so it must be turned away
    // before the tag is tested.
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(value & handles::kDriverTag))
        return TRUE; // a thread token
    // Loaded once, so the null test and the call use the same pointer even if SetDriverCloser runs
    // meanwhile.
    handles::DriverCloser close = s_driverCloser.load();
    if (!close || !close(value)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
