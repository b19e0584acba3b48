// The point inside the file services that their test library (fs_testing.h)
// switches. It is off until a test turns it on.
#pragma once

#include <atomic>
#include <cstdint>

namespace fspoints {

// While not negative, GetDiskFreeSpaceExW reports this many bytes free, for
// the caller and in all.
extern std::atomic<int64_t> g_freeSpace;

} // namespace fspoints
