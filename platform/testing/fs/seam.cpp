// SPDX-License-Identifier: MIT
// The file services' seam for tests: a free space, a disk size and a
// descriptor limit the test chooses, room set aside that fails part way,
// flushes watched, a move or a removal of a name that fails. Otherwise the
// host's own calls.
#include <atomic>
#include <cerrno>

#include "platform/fs/sys_fs.h"
#include "platform/testing/fs/fs_testing.h"

namespace {

// Stands between the file services and the host's calls: the sysfs functions count, watch, alter
// or fail a call as a test asked, and otherwise pass it to their host counterparts. The setters
// below leave the requests in these atomics. A forced failure is used up by the first call that
// meets it, while reported figures and the observer stay until set again.
std::atomic<int64_t> s_freeSpace{-1};
std::atomic<int64_t> s_diskSize{-1};
std::atomic<int> s_setAsideErrno{0};
std::atomic<int64_t> s_setAsidePart{0};
std::atomic<int> s_setAsideCalls{0};
std::atomic<void (*)(int, bool)> s_flushObserver{nullptr};
std::atomic<int> s_writebacks{0};
std::atomic<int> s_renameNoReplaceErrno{0};
std::atomic<int> s_removeNameErrno{0};
std::atomic<long> s_descriptorLimit{0};
std::atomic<int> s_spaceReadings{0};

// Zero is a figure like any other here, so a full disk can be reported; only -1 keeps the host's
// value.
void Report(sysfs::Space* space) {
    int64_t reported = s_freeSpace.load();
    if (reported >= 0)
        space->free = space->available = (uint64_t)reported;
    int64_t size = s_diskSize.load();
    if (size >= 0)
        space->total = (uint64_t)size;
}

} // namespace

namespace sysfs {

bool ReadSpaceOf(int fd, Space* space) {
    ++s_spaceReadings;
    if (!host::ReadSpaceOf(fd, space))
        return false;
    Report(space);
    return true;
}

bool SetAsideRoom(int fd, int64_t from, int64_t length) {
    ++s_setAsideCalls;
    // The exchange takes the request and clears it in one step, so of two calls at once only one
    // fails.
    const int error = s_setAsideErrno.exchange(0);
    if (error == 0)
        return host::SetAsideRoom(fd, from, length);
    const int64_t part = s_setAsidePart.load();
    // With a part of 300 and a length of 1000, the host sets aside 300 bytes; a part of 5000 is
    // cut to 1000, and the call still fails.
    if (part > 0)
        host::SetAsideRoom(fd, from, part < length ? part : length);
    // Set after the host's call, which may change errno itself.
    errno = error;
    return false;
}

bool FlushToStorage(int fd, bool directory) {
    if (void (*observer)(int, bool) = s_flushObserver.load())
        observer(fd, directory);
    return host::FlushToStorage(fd, directory);
}

bool StartWriteback(int fd, int64_t from) {
    ++s_writebacks;
    return host::StartWriteback(fd, from);
}

bool RenameNoReplace(int dir, const char* from, const char* to) {
    if (const int error = s_renameNoReplaceErrno.exchange(0)) {
        errno = error;
        return false;
    }
    return host::RenameNoReplace(dir, from, to);
}

bool RemoveName(int dir, const char* name) {
    if (const int error = s_removeNameErrno.exchange(0)) {
        errno = error;
        return false;
    }
    return host::RemoveName(dir, name);
}

long DescriptorLimit() {
    long reported = s_descriptorLimit.load();
    return reported > 0 ? reported : host::DescriptorLimit();
}

} // namespace sysfs

void SetReportedFreeSpace(int64_t bytes) {
    s_freeSpace = bytes < 0 ? -1 : bytes;
}

void SetReportedDiskSize(int64_t bytes) {
    s_diskSize = bytes < 0 ? -1 : bytes;
}

void FailNextRoomSetAside(int errnoValue, int64_t partBytes) {
    // Stored before the errno value, which arms the failure: a call that sees the error then finds
    // its part in place.
    s_setAsidePart = partBytes;
    s_setAsideErrno = errnoValue;
}

int RoomSetAsideCalls() {
    return s_setAsideCalls.load();
}

int SpaceReadings() {
    return s_spaceReadings.load();
}

void SetStorageFlushObserver(void (*observer)(int fd, bool directory)) {
    s_flushObserver = observer;
}

int WritebacksStarted() {
    return s_writebacks.load();
}

void FailNextRenameNoReplace(int errnoValue) {
    s_renameNoReplaceErrno = errnoValue;
}

void FailNextNameRemoval(int errnoValue) {
    s_removeNameErrno = errnoValue;
}

void SetReportedDescriptorLimit(long descriptors) {
    s_descriptorLimit = descriptors > 0 ? descriptors : 0;
}
