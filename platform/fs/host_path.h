// Device paths to host paths and back.
#pragma once

#include <string>

#include "platform/base/base.h"

// The host path of a device path, in UTF-8: each backslash becomes a slash.
// False for an empty path or one that does not convert. Does not throw.
bool HostPathOf(LPCWSTR path, std::string& out);
// The device path of a host path: each slash becomes a backslash. False for
// text that is not UTF-8 or a path holding a backslash, which a device path
// would read as a separator. Does not throw.
bool DevicePathOf(const std::string& host, std::wstring& out);
