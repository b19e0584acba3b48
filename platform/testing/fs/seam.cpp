// SPDX-License-Identifier: MIT
// The file services' seam for tests: a free space and a descriptor limit the
// test chooses, else the host's own figures.
#include <atomic>

#include "platform/fs/sys_fs.h"
#include "platform/testing/fs/fs_testing.h"

namespace {
std::atomic<int64_t> s_freeSpace{-1};
std::atomic<long> s_descriptorLimit{0};
} // namespace

namespace sysfs {

bool ReadSpace(const char* path, Space* space) {
    if (!host::ReadSpace(path, space))
        return false;
    int64_t reported = s_freeSpace.load();
    if (reported >= 0)
        space->free = space->available = (uint64_t)reported;
    return true;
}

long DescriptorLimit() {
    long reported = s_descriptorLimit.load();
    return reported > 0 ? reported : host::DescriptorLimit();
}

} // namespace sysfs

void SetReportedFreeSpace(int64_t bytes) {
    s_freeSpace = bytes < 0 ? -1 : bytes;
}

void SetReportedDescriptorLimit(long descriptors) {
    s_descriptorLimit = descriptors > 0 ? descriptors : 0;
}
