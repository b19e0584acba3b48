// Between device paths (backslashes, "\" the root) and host paths (slashes),
// for the file services of this folder.
#pragma once

#include <string>

#include "platform/base/base.h"

namespace fspath {

// The host path of a device path, in UTF-8: each backslash becomes a slash.
// False for an empty path or text that does not convert.
bool HostPath(LPCWSTR path, std::string& out);
// The device path of a host path: each slash becomes a backslash. False for
// text that is not UTF-8 or a path holding a backslash, which a device path
// would read as a separator.
bool DevicePath(const std::string& host, std::wstring& out);

} // namespace fspath
