// SPDX-License-Identifier: MIT
// Where the file services meet the system for what a test must be able to
// change or watch: the free space of a file system, room set aside for a
// file, the flushes to storage, a move that replaces nothing, the process's
// descriptor limit. The program links the plain definition (seam.cpp,
// calling its host:: twin below); the tests link the testing library's
// instead (platform/testing/fs/), which can report a space of its own, and
// otherwise calls the same host:: code.
#pragma once

#include <cstdint>

namespace sysfs {

struct Space {
    uint64_t total;
    uint64_t free;      // in all
    uint64_t available; // to this process
};

// [seam] The space of the file system holding an open descriptor; false
// with errno set when it cannot be read.
bool ReadSpaceOf(int fd, Space* space);

// [seam] Sets aside room on the storage for the file's bytes from `from`, for
// `length` bytes, without changing its length (fallocate with
// FALLOC_FL_KEEP_SIZE); false with errno set. A failure may leave part of
// the room set aside.
bool SetAsideRoom(int fd, int64_t from, int64_t length);

// [seam] Waits until the file's data (a directory's entries) are on its
// storage: fdatasync, fsync for a directory. False with errno set.
bool FlushToStorage(int fd, bool directory);
// [seam] Starts writing the file's dirty pages from `from` to its end to its
// storage without waiting for them (sync_file_range). False with errno set.
bool StartWriteback(int fd, int64_t from);

// [seam] Renames `from` to `to` in the directory unless an entry is at `to`
// (renameat2 with RENAME_NOREPLACE); false with errno set: EEXIST when one
// is, EINVAL where the file system cannot rename so.
bool RenameNoReplace(int dir, const char* from, const char* to);
// [seam] Removes the name from the directory (unlinkat, no directory);
// false with errno set.
bool RemoveName(int dir, const char* name);
// [seam] The process's soft limit of open descriptors; -1 for none.
long DescriptorLimit();

} // namespace sysfs

namespace sysfs::host {

bool ReadSpaceOf(int fd, Space* space);
bool SetAsideRoom(int fd, int64_t from, int64_t length);
bool FlushToStorage(int fd, bool directory);
bool StartWriteback(int fd, int64_t from);
bool RenameNoReplace(int dir, const char* from, const char* to);
bool RemoveName(int dir, const char* name);
long DescriptorLimit();

} // namespace sysfs::host
