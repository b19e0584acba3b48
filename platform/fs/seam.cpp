// SPDX-License-Identifier: MIT
// The file services' seam as the program links it: the host's own call
// (sys_fs.h). The tests link platform/testing/fs/seam.cpp instead.
#include "platform/fs/sys_fs.h"

namespace sysfs {

bool ReadSpaceOf(int fd, Space* space) {
    return host::ReadSpaceOf(fd, space);
}

bool SetAsideRoom(int fd, int64_t from, int64_t length) {
    return host::SetAsideRoom(fd, from, length);
}

bool FlushToStorage(int fd, bool directory) {
    return host::FlushToStorage(fd, directory);
}

bool StartWriteback(int fd, int64_t from) {
    return host::StartWriteback(fd, from);
}

bool RenameNoReplace(int dir, const char* from, const char* to) {
    return host::RenameNoReplace(dir, from, to);
}

bool RemoveName(int dir, const char* name) {
    return host::RemoveName(dir, name);
}

long DescriptorLimit() {
    return host::DescriptorLimit();
}

} // namespace sysfs
