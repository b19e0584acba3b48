// SPDX-License-Identifier: MIT
// Directory handles and the calls made through them, over the *at(2) calls.
#include "platform/fs/directory.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/base/utf8.h"
#include "platform/fs/host_path.h"
#include "platform/fs/sys_fs.h"

namespace {

// A file system's longest name, in bytes.
constexpr size_t NAME_MAX_BYTES = 255;

DWORD Win32Error(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The descriptor is kept one above its value, so that a handle is never null.
int Fd(HDIRECTORY directory) {
    return directory ? (int)((uintptr_t)directory - 1) : -1;
}

// One entry's name: no separator, no "." or "..", valid text.
bool EntryName(LPCWSTR name, std::string& out) {
    if (!name || !name[0] || std::wcschr(name, L'\\') || std::wcschr(name, L'/') ||
        std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0)
        return false;
    return WideToUtf8(name, out);
}

// What sets this process's hidden names apart from another's: its id, and
// random bits against an earlier process of the same id that left a file.
// Drawn once: the count alone keeps this process's names apart, and a
// receive of many small files makes no system call for them.
struct StemSource {
    unsigned process;
    unsigned random;
};

StemSource DrawStemSource() {
    StemSource source = {(unsigned)getpid(), 0};
    if (getrandom(&source.random, sizeof source.random, GRND_NONBLOCK) !=
        (ssize_t)sizeof source.random)
        source.random = (unsigned)GetTickCount();
    return source;
}

// A name no earlier call of this process gave and that another process is
// unlikely to pick: the process, a count and random bits, in hex.
std::string HiddenStem() {
    static const StemSource s_source = DrawStemSource();
    static std::atomic<unsigned> s_count{0};
    char stem[48];
    std::snprintf(stem, sizeof stem, ".zaprel-%x-%x-%08x", s_source.process, s_count.fetch_add(1),
                  s_source.random);
    return stem;
}

} // namespace

HDIRECTORY OpenDirectoryW(LPCWSTR path) {
    std::string host;
    if (!HostPathOf(path, host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(Win32Error(errno));
        return nullptr;
    }
    return (HDIRECTORY)(uintptr_t)(fd + 1);
}

void CloseDirectory(HDIRECTORY directory) {
    if (directory)
        descriptors::Release(Fd(directory));
}

namespace {

BOOL DirectoryIdOf(const struct stat& st, DIRECTORY_ID* id) {
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    id->volume = (ULONGLONG)st.st_dev;
    id->index = (ULONGLONG)st.st_ino;
    return TRUE;
}

} // namespace

BOOL GetDirectoryId(HDIRECTORY directory, DIRECTORY_ID* id) {
    struct stat st;
    if (!directory || !id) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fstat(Fd(directory), &st) != 0) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return DirectoryIdOf(st, id);
}

BOOL GetDirectoryIdW(LPCWSTR path, DIRECTORY_ID* id) {
    std::string host;
    if (!id || !HostPathOf(path, host)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return DirectoryIdOf(st, id);
}

FILE* CreateHiddenFileAtW(HDIRECTORY directory, LPCWSTR forName, LPWSTR name, int nameSize) {
    std::string target;
    if (!directory || !name || nameSize <= 0 || !EntryName(forName, target)) {
        errno = EINVAL;
        return nullptr;
    }
    // A few attempts: a name taken meanwhile by someone else is skipped.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string hidden;
        std::wstring wide;
        try {
            hidden = HiddenStem();
            if (hidden.size() + 1 + target.size() <= NAME_MAX_BYTES)
                hidden += "-" + target;
        } catch (...) {
            errno = ENOMEM;
            return nullptr;
        }
        if (!Utf8ToWide(hidden, wide)) {
            errno = EILSEQ;
            return nullptr;
        }
        if (wide.size() + 1 > (size_t)nameSize) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        int fd = openat(Fd(directory), hidden.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // Held until the file is closed, also when the process ends: a
        // later copy tells a live receive from one that was cut off.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            // A copy starting just now holds it to see whether the file was
            // left behind, and may put it under a visible name: this name is
            // given up (empty still; gone already if that copy moved it).
            descriptors::Release(fd);
            unlinkat(Fd(directory), hidden.c_str(), 0);
            continue;
        }
        // Any other failure means a file system without such locks, where no
        // copy can tell a cut-off receive from a live one and none takes it:
        // the file is written all the same.
        FILE* stream = fdopen(fd, "wb");
        if (!stream) {
            const int error = errno;
            descriptors::Release(fd);
            // An empty hidden file left behind is brought to light as an
            // empty NAME.part by the next start: nothing is lost either way.
            unlinkat(Fd(directory), hidden.c_str(), 0);
            errno = error;
            return nullptr;
        }
        // Each fwrite reaches the system before it returns. Making a stream
        // unbuffered cannot fail: it allocates nothing.
        setvbuf(stream, nullptr, _IONBF, 0);
        std::wmemcpy(name, wide.c_str(), wide.size() + 1);
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

DWORD GetFileAttributesAtW(HDIRECTORY directory, LPCWSTR name) {
    std::string entry;
    if (!directory || !EntryName(name, entry)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st;
    if (fstatat(Fd(directory), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastError(errno == ENAMETOOLONG ? ERROR_FILENAME_EXCED_RANGE
                     : errno == ENOENT     ? ERROR_FILE_NOT_FOUND
                                           : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISLNK(st.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT;
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}

BOOL ReserveFileSpace(FILE* file, int64_t offset, int64_t bytes) {
    const int fd = file ? fileno(file) : -1;
    if (fd < 0 || offset < 0 || bytes <= 0 || bytes > INT64_MAX - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Where a file's room is memory, setting it aside would fill every page
    // before the bytes arrive, and gains nothing.
    struct statfs storage;
    if (fstatfs(fd, &storage) == 0 &&
        (storage.f_type == TMPFS_MAGIC || storage.f_type == RAMFS_MAGIC)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!sysfs::SetAsideRoom(fd, offset, bytes)) {
        SetLastError(errno == EOPNOTSUPP ? ERROR_NOT_SUPPORTED : Win32Error(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Cutting a file to its own length frees the blocks set aside past its end.
bool CutToLength(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    int result;
    do {
        result = ftruncate(fd, st.st_size);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

BOOL ReleaseUnusedSpace(FILE* file) {
    const int fd = file ? fileno(file) : -1;
    if (fd < 0 || !CutToLength(fd)) {
        SetLastError(fd < 0 ? ERROR_INVALID_PARAMETER : Win32Error(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL ReleaseUnusedSpaceAtW(HDIRECTORY directory, LPCWSTR name) {
    std::string entry;
    if (!directory || !EntryName(name, entry)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Never through a link, never blocking on a FIFO.
    int fd = openat(Fd(directory), entry.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    bool cut = CutToLength(fd);
    // Nothing was written through it: the length is set by the time
    // ftruncate returns.
    descriptors::Release(fd);
    if (!cut) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushDirectoryToDisk(HDIRECTORY directory) {
    if (!directory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!sysfs::FlushToStorage(Fd(directory), true)) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

// A move that replaces nothing, where the file system cannot rename so: a
// second name (linkat never replaces), then the first goes. A file left
// under both names would be one file under two, so when the first name
// cannot go the second goes again and the move fails; should that fail
// too, both stay and the caller still hears of the failure.
bool MoveByLink(int fd, const char* from, const char* to) {
    if (linkat(fd, from, fd, to, 0) != 0)
        return false;
    // Gone meanwhile is as good as removed: the file has one name.
    if (sysfs::RemoveName(fd, from) || errno == ENOENT)
        return true;
    const int error = errno;
    sysfs::RemoveName(fd, to);
    errno = error;
    return false;
}

} // namespace

BOOL MoveFileAtW(HDIRECTORY directory, LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    std::string from, to;
    if (!directory || (flags != 0 && flags != MOVEFILE_REPLACE_EXISTING) ||
        !EntryName(existing, from) || !EntryName(newName, to)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int fd = Fd(directory);
    bool moved;
    if (flags == MOVEFILE_REPLACE_EXISTING) {
        // renameat(2) replaces the entry at the new name itself, atomically.
        moved = renameat(fd, from.c_str(), fd, to.c_str()) == 0;
    } else {
        moved = sysfs::RenameNoReplace(fd, from.c_str(), to.c_str()) ||
                (errno == EINVAL && MoveByLink(fd, from.c_str(), to.c_str()));
    }
    if (!moved) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL IsFileAbandonedAtW(HDIRECTORY directory, LPCWSTR name) {
    std::string entry;
    if (!directory || !EntryName(name, entry))
        return FALSE;
    int fd = openat(Fd(directory), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    struct stat st;
    bool abandoned =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    descriptors::Release(fd);
    return abandoned ? TRUE : FALSE;
}

namespace sysfs::host {

namespace {

void SpaceOf(const struct statvfs& fs, Space* space) {
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    space->total = (uint64_t)fs.f_blocks * unit;
    space->free = (uint64_t)fs.f_bfree * unit;
    space->available = (uint64_t)fs.f_bavail * unit;
}

} // namespace

bool ReadSpaceOf(int fd, Space* space) {
    struct statvfs fs;
    if (fstatvfs(fd, &fs) != 0)
        return false;
    SpaceOf(fs, space);
    return true;
}

bool RenameNoReplace(int dir, const char* from, const char* to) {
    return renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0;
}

bool RemoveName(int dir, const char* name) {
    return unlinkat(dir, name, 0) == 0;
}

bool SetAsideRoom(int fd, int64_t from, int64_t length) {
    int result;
    do {
        result = fallocate(fd, FALLOC_FL_KEEP_SIZE, (off_t)from, (off_t)length);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace sysfs::host

namespace {

BOOL GiveSpace(const sysfs::Space& space, PULARGE_INTEGER freeBytesAvailableToCaller,
               PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
    if (freeBytesAvailableToCaller)
        freeBytesAvailableToCaller->QuadPart = space.available;
    if (totalNumberOfBytes)
        totalNumberOfBytes->QuadPart = space.total;
    if (totalNumberOfFreeBytes)
        totalNumberOfFreeBytes->QuadPart = space.free;
    return TRUE;
}

} // namespace

BOOL GetDiskFreeSpaceAtW(HDIRECTORY directory, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes) {
    sysfs::Space space;
    if (!directory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!sysfs::ReadSpaceOf(Fd(directory), &space)) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return GiveSpace(space, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}
