// SPDX-License-Identifier: MIT
// The name of a file in a device path.
#pragma once

#include <string>

// The final component of a device path: what follows its last backslash.
inline std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
