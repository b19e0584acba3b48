// SPDX-License-Identifier: MIT
// The registry file on disk: where it lives, reading it, and replacing it
// atomically under a lock.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/descriptor.h"
#include "platform/fs/host_dirs.h"
#include "platform/fs/sys_fs.h"
#include "platform/reg/reg_store.h"

namespace reg {
namespace {

// How many broken files are kept beside the store at most; past them a
// broken file stays where it is, and nothing is stored.
constexpr int kMostBrokenFiles = 1000;

LONG ErrorFromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

bool ReadAll(int fd, std::string& out) {
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, (size_t)n);
    }
}

// Why a file that is there could not be read: the system had no room for
// it just now, or the file itself cannot be read (its mode, a folder or a
// device in its place, a failing disk).
LONG UnreadableFrom(int error) {
    switch (error) {
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_WRITE_FAULT;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

LONG LoadFrom(const std::string& file, Store& store) {
    store.keys.clear();
    // Not blocking, so that a pipe in its place cannot hold the program.
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return ERROR_SUCCESS;
        // A file where a folder of the path should be: nothing can be kept.
        return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : UnreadableFrom(errno);
    }
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string text;
    bool read = regular && ReadAll(fd, text);
    int readError = regular ? errno : EINVAL;
    descriptors::Release(fd);
    if (!read)
        return UnreadableFrom(readError);
    return ParseStore(text, store) ? ERROR_SUCCESS : ERROR_BADDB;
}

// Writes the store to a temporary file beside `file`, flushes it and renames
// it over `file`, then flushes the directory so that the rename lasts.
LONG ReplaceFile(const std::string& dir, const std::string& file, const Store& store) {
    std::string temp = file + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return ErrorFromErrno(errno);
    // On its storage before the rename: a crash after it must find the new
    // file whole, never an empty one under the name.
    const std::string text = FormatStore(store);
    bool ok =
        descriptors::WriteAll(fd, text.data(), text.size()) && sysfs::FlushToStorage(fd, false);
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // A temporary file left behind holds no value the store lacks, and
        // the next write starts it afresh.
        unlink(temp.c_str());
        return ErrorFromErrno(error);
    }
    // The new file is in place and whole. Should the directory not reach
    // its storage, a crash can at worst bring back the previous file, whole
    // as well: the write is not reported as failed for it.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        sysfs::FlushToStorage(dirFd, true);
        descriptors::Release(dirFd);
    }
    return ERROR_SUCCESS;
}

// The names a broken file may take: NAME.broken, then NAME.broken.1, ...
std::string BrokenName(const std::string& file, int number) {
    std::string name = file + ".broken";
    if (number > 0)
        name.append(".").append(std::to_string(number));
    return name;
}

// Renames without replacing a file at `to`; false with errno EEXIST when
// one is there.
bool RenameAside(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename so: every mover holds the store's
    // lock, so the name found free stays free.
    struct stat info;
    if (lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// Moves a file that cannot be parsed out of the way, so that it neither
// hides the values written from now on nor is lost: the user may mend it.
// No earlier broken file is replaced. Under the store's lock.
LONG MoveAside(const std::string& file, Store& store) {
    store.keys.clear();
    for (int number = 0; number < kMostBrokenFiles; ++number) {
        if (RenameAside(file, BrokenName(file, number)))
            return ERROR_REGISTRY_RECOVERED;
        if (errno != EEXIST)
            return ERROR_BADDB;
    }
    return ERROR_BADDB;
}

// Holds the registry's file lock in dir for as long as it lives.
class StoreLock {
  public:
    explicit StoreLock(const std::string& dir)
        : fd_(open((dir + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) {
            error_ = ErrorFromErrno(errno);
            return;
        }
        int locked;
        do {
            locked = flock(fd_, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            error_ = ErrorFromErrno(errno);
            descriptors::Release(fd_);
            fd_ = -1;
        }
    }
    ~StoreLock() {
        descriptors::Release(fd_); // and with it the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // ERROR_SUCCESS while held.
    LONG error() const { return error_; }

  private:
    int fd_;
    LONG error_ = ERROR_SUCCESS;
};

} // namespace

std::string StoreDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        std::string home = UserHomeDirectory();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + "/zaprel";
}

std::string StoreFile() {
    std::string dir = StoreDirectory();
    return dir.empty() ? dir : dir + "/registry";
}

LONG LoadStore(Store& store) {
    std::string file = StoreFile();
    if (file.empty()) {
        store.keys.clear();
        return ERROR_PATH_NOT_FOUND;
    }
    LONG loaded = LoadFrom(file, store);
    if (loaded != ERROR_BADDB)
        return loaded;
    // Looked at again under the lock: a writer may have replaced it, or
    // another reader moved it aside, meanwhile.
    StoreLock lock(StoreDirectory());
    if (lock.error() != ERROR_SUCCESS)
        return lock.error();
    loaded = LoadFrom(file, store);
    return loaded == ERROR_BADDB ? MoveAside(file, store) : loaded;
}

LONG UpdateStore(const std::function<bool(Store&)>& change) {
    std::string dir = StoreDirectory();
    if (dir.empty() || !MakeDirectories(dir, 0700))
        return ERROR_PATH_NOT_FOUND;
    std::string file = dir + "/registry";
    StoreLock lock(dir);
    if (lock.error() != ERROR_SUCCESS)
        return lock.error();
    Store store;
    LONG result = LoadFrom(file, store);
    bool recovered = false;
    if (result == ERROR_BADDB) {
        result = MoveAside(file, store);
        recovered = result == ERROR_REGISTRY_RECOVERED;
        if (recovered)
            result = ERROR_SUCCESS;
    }
    if (result == ERROR_SUCCESS) {
        try {
            if (change(store))
                result = ReplaceFile(dir, file, store);
        } catch (...) {
            result = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return result == ERROR_SUCCESS && recovered ? ERROR_REGISTRY_RECOVERED : result;
}

} // namespace reg
