// SPDX-License-Identifier: MIT
// Where a receiver without a window stores files: the directory it was
// given, else the store directory chosen in the window (the "Directory"
// setting), else the user's download folder, as the window would.
#pragma once

#include <string>

// The store directory, a device path ending with a backslash, or empty with
// why in *why (one line without "zaprel: ").
std::wstring ChooseStoreDirectory(const std::wstring& given, std::wstring* why);
