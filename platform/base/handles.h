// SPDX-License-Identifier: MIT
// The handles the layer gives out, for the services that give them out.
// CreateThread's tokens are small numbers that hold nothing. A driver handle
// carries a tag bit far above them and is never reused within a run, so a
// stale handle is told apart from a live one.
#pragma once

#include <cstdint>

namespace handles {

constexpr uintptr_t kDriverTag = (uintptr_t)1 << (sizeof(uintptr_t) * 8 - 2);

// Closes a driver handle; false when it is not open. The drivers set it
// before they hand out their first handle.
using DriverCloser = bool (*)(uintptr_t handle);
void SetDriverCloser(DriverCloser closer);

} // namespace handles
