// SPDX-License-Identifier: MIT
// A file's bytes on their way to its storage: writeback started early, and
// the flushes that wait for it.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fs/directory.h"
#include "platform/fs/sys_fs.h"

namespace {

DWORD FlushError(int e) {
    return e == ENOSPC || e == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

} // namespace

BOOL StartFileWriteback(FILE* file, int64_t offset) {
    const int fd = file ? fileno(file) : -1;
    if (fd < 0 || offset < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!sysfs::StartWriteback(fd, offset)) {
        SetLastError(FlushError(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileToDisk(FILE* file) {
    const int fd = file ? fileno(file) : -1;
    if (fd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (std::fflush(file) != 0 || !sysfs::FlushToStorage(fd, false)) {
        SetLastError(FlushError(errno));
        return FALSE;
    }
    return TRUE;
}

namespace sysfs::host {

bool FlushToStorage(int fd, bool directory) {
    int result;
    do {
        result = directory ? fsync(fd) : fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool StartWriteback(int fd, int64_t from) {
    // A length of 0 runs to the end of the file, however far it has grown.
    return sync_file_range(fd, (off_t)from, 0, SYNC_FILE_RANGE_WRITE) == 0;
}

} // namespace sysfs::host
