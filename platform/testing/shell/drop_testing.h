// SPDX-License-Identifier: MIT
// Test view of file drops on the device screen. Program code never includes this.
#pragma once

#include <string>
#include <vector>

namespace uitest {

// Drags these host paths over the middle of the device screen and drops them,
// as a file manager does (enter, move, drop). True when the screen took the drop.
bool DropFiles(const std::vector<std::wstring>& hostPaths);

} // namespace uitest
