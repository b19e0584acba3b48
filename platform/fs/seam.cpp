// SPDX-License-Identifier: MIT
// The file services' seam as the program links it: the host's own call
// (sys_fs.h). The tests link platform/testing/fs/seam.cpp instead.
#include "platform/fs/sys_fs.h"

namespace sysfs {

bool ReadSpace(const char* path, Space* space) {
    return host::ReadSpace(path, space);
}

long DescriptorLimit() {
    return host::DescriptorLimit();
}

} // namespace sysfs
