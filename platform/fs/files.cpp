// Replacing names and new hidden files, over POSIX calls.
#include "platform/fs/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/host_path.h"

namespace {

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
    default:
        return ERROR_GEN_FAILURE;
    }
}

bool Host(LPCWSTR path, std::string& out) {
    return path && HostPathOf(path, out);
}

// A name no earlier call of this process gave and that another process is
// unlikely to pick: the process, a count and random bits, in hex.
std::wstring HiddenName() {
    static std::atomic<unsigned> s_count{0};
    unsigned random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != (ssize_t)sizeof random)
        random = (unsigned)GetTickCount();
    WCHAR name[48];
    std::swprintf(name, 48, L".zaprel-%x-%x-%08x", (unsigned)getpid(), s_count.fetch_add(1),
                  random);
    return name;
}

} // namespace

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    std::string from, to;
    if (flags != MOVEFILE_REPLACE_EXISTING || !Host(existing, from) || !Host(newName, to)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // rename(2) replaces the entry at the new name itself, atomically.
    if (rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(Win32Error(errno));
        return FALSE;
    }
    return TRUE;
}

FILE* CreateHiddenFileW(LPCWSTR directory, LPWSTR path, int pathSize) {
    if (!directory || !path || pathSize <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    size_t dirLength = std::wcslen(directory);
    if (dirLength == 0 || directory[dirLength - 1] != L'\\') {
        errno = EINVAL;
        return nullptr;
    }
    // A few attempts: a name taken meanwhile by someone else is skipped.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::wstring device;
        std::string host;
        try {
            device = std::wstring(directory) + HiddenName();
        } catch (...) {
            errno = ENOMEM;
            return nullptr;
        }
        if (device.size() + 1 > (size_t)pathSize) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        if (!Host(device.c_str(), host)) {
            errno = EILSEQ;
            return nullptr;
        }
        int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        FILE* stream = fdopen(fd, "wb");
        if (!stream) {
            int error = errno;
            close(fd);
            unlink(host.c_str());
            errno = error;
            return nullptr;
        }
        // Each fwrite reaches the system before it returns.
        setvbuf(stream, nullptr, _IONBF, 0);
        std::wmemcpy(path, device.c_str(), device.size() + 1);
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}
