// SPDX-License-Identifier: MIT
// The registry file on disk: where it lives, reading it, and replacing it
// atomically under a lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs/host_dirs.h"
#include "platform/reg/reg_store.h"

namespace reg {
namespace {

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

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

LONG LoadFrom(const std::string& file, Store& store) {
    store.keys.clear();
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_SUCCESS : ErrorFromErrno(errno);
    std::string text;
    bool read = ReadAll(fd, text);
    int readError = errno;
    close(fd);
    if (!read)
        return ErrorFromErrno(readError);
    return ParseStore(text, store) ? ERROR_SUCCESS : ERROR_BADDB;
}

// Writes the store to a temporary file beside `file`, flushes it and renames
// it over `file`, then flushes the directory so that the rename lasts.
LONG ReplaceFile(const std::string& dir, const std::string& file, const Store& store) {
    std::string temp = file + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return ErrorFromErrno(errno);
    bool ok = WriteAll(fd, FormatStore(store)) && fsync(fd) == 0;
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
        unlink(temp.c_str());
        return ErrorFromErrno(error);
    }
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return ERROR_SUCCESS;
}

// Moves a file that cannot be parsed out of the way, so that it neither
// hides the values written from now on nor is lost: the user may mend it.
LONG MoveAside(const std::string& file, Store& store) {
    store.keys.clear();
    if (rename(file.c_str(), (file + ".broken").c_str()) != 0)
        return ERROR_BADDB;
    return ERROR_REGISTRY_RECOVERED;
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
            close(fd_);
            fd_ = -1;
        }
    }
    ~StoreLock() {
        if (fd_ >= 0)
            close(fd_); // releases the lock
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

std::string BrokenStoreFile() {
    std::string file = StoreFile();
    return file.empty() ? file : file + ".broken";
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
