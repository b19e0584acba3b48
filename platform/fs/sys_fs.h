// SPDX-License-Identifier: MIT
// Where the file services meet the system for what a test must be able to
// change: the free space of a file system, the process's descriptor limit.
// The program links the plain definition (seam.cpp, calling its host:: twin
// below); the tests link the testing library's instead (platform/testing/fs/),
// which can report figures of its own, and otherwise calls the same host::
// code.
#pragma once

#include <cstdint>

namespace sysfs {

struct Space {
    uint64_t total;
    uint64_t free;      // in all
    uint64_t available; // to this process
};

// [seam] The space of the file system holding the host path; false with
// errno set when it cannot be read.
bool ReadSpace(const char* path, Space* space);

// [seam] The process's soft limit of open descriptors; -1 for none.
long DescriptorLimit();

} // namespace sysfs

namespace sysfs::host {

bool ReadSpace(const char* path, Space* space);
long DescriptorLimit();

} // namespace sysfs::host
