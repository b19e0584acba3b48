// SPDX-License-Identifier: MIT
// Device paths and host paths: each backslash of a device path is a slash of
// the host path ("\home\ann\x" is /home/ann/x, "\" is /; a relative path
// stays relative); host paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/base.h"

// False for an empty path or one that does not convert. Does not throw.
bool HostPathOf(std::wstring_view devicePath, std::string& hostPath);
// The same for a NUL-ended path; false for null.
inline bool HostPathOf(LPCWSTR devicePath, std::string& hostPath) {
    return devicePath && HostPathOf(std::wstring_view(devicePath), hostPath);
}

// The device path of a host path. False for a name holding a backslash (a
// device path would read it as a separator) or one that is not valid UTF-8.
// Does not throw.
bool DevicePathOf(std::string_view hostPath, std::wstring& devicePath);
