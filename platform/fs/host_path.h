// Device paths to host paths: each backslash becomes a slash ("\home\ann\x"
// is /home/ann/x, "\" is /; a relative path stays relative), in UTF-8.
// Internal to this service.
#pragma once

#include <string>
#include <string_view>

// False when the path does not convert to UTF-8. An empty path gives an
// empty host path.
bool HostPathOf(std::wstring_view devicePath, std::string& hostPath);
