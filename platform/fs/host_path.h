// Device paths to host paths.
#pragma once

#include <string>

#include "platform/base/base.h"

// The host path of a device path, in UTF-8: each backslash becomes a slash.
// False for an empty path or one that does not convert. Does not throw.
bool HostPathOf(LPCWSTR path, std::string& out);
