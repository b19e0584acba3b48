// SPDX-License-Identifier: MIT
#include "platform/fs/host_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/descriptor.h"

std::string UserHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // The entry's strings lie in buf, so pw_dir is copied into the returned string before buf goes
    // out of scope. An entry too large for buf fails the call and gives the empty result.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

bool MakeDirectories(const std::string& path, mode_t mode) {
    if (path.empty())
        return false;
    // Makes each prefix that ends before a slash or at the end: "/a/b" gives "/a", then "/a/b".
    // Starting at 1 keeps the prefix from being empty at a leading slash.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST above is also what a plain file at path gives, so the kind is checked here, links
    // followed.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool IsDirectory(const char* path) {
    struct stat st;
    return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory itself, not a link to one: this user's, closed to others.
bool OwnPrivateDirectory(const std::string& path) {
    // Owner and mode are read and changed through this one descriptor, so a rename meanwhile
    // cannot redirect them.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // Mode 0755 leaves 055 under this mask and is narrowed to 0700.
    if (ok && (st.st_mode & 077) != 0)
        ok = fchmod(fd, 0700) == 0;
    descriptors::Release(fd);
    return ok;
}

} // namespace

std::string UserRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsDirectory(runtime))
        return runtime;
    std::string cache;
    const char* xdgCache = std::getenv("XDG_CACHE_HOME");
    if (xdgCache && xdgCache[0] == '/') {
        cache = xdgCache;
    } else {
        std::string home = UserHomeDirectory();
        if (home.empty())
            return {};
        cache = home + "/.cache";
    }
    if (!MakeDirectories(cache, 0700))
        return {};
    std::string own = cache + "/zaprel-runtime";
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return OwnPrivateDirectory(own) ? own : std::string();
}
