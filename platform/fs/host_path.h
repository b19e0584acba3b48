// Device paths to host paths: each backslash becomes a slash ("\home\ann\x"
// is /home/ann/x, "\" is /; a relative path stays relative), in UTF-8.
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
