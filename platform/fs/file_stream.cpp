// SPDX-License-Identifier: MIT
// _wfopen over open(2), so that the target's kind is checked on the open
// descriptor itself and no name is looked up twice.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/fs/host_path.h"
#include "platform/fs/stdio.h"

namespace {

// "r" or "w", with an optional "b" after it.
bool ReadMode(LPCWSTR mode, bool& write) {
    if (!mode || (mode[0] != L'r' && mode[0] != L'w'))
        return false;
    write = mode[0] == L'w';
    return mode[1] == L'\0' || (mode[1] == L'b' && mode[2] == L'\0');
}

FILE* Fail(int fd, int error) {
    descriptors::Release(fd);
    errno = error;
    return nullptr;
}

} // namespace

FILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
    bool write = false;
    if (!path || !ReadMode(mode, write))
        return Fail(-1, EINVAL);
    std::string host;
    try {
        if (path[0] == L'\0' || !HostPathOf(path, host))
            return Fail(-1, path[0] == L'\0' ? ENOENT : EILSEQ);
    } catch (...) {
        return Fail(-1, ENOMEM);
    }

    // O_NONBLOCK keeps a FIFO from holding the open; it is cleared again
    // once the descriptor is known to be a regular file.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    flags |= write ? (O_WRONLY | O_CREAT | O_NOFOLLOW) : O_RDONLY;
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0)
        return Fail(-1, errno);
    struct stat st;
    if (fstat(fd, &st) < 0)
        return Fail(fd, errno);
    if (!S_ISREG(st.st_mode))
        return Fail(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) < 0)
        return Fail(fd, errno);
    // An empty file is left as it is: on ext4 a truncation marks the file
    // for a flush at close and halves the speed of the writes that follow.
    if (write && st.st_size > 0 && ftruncate(fd, 0) < 0)
        return Fail(fd, errno);

    FILE* stream = fdopen(fd, write ? "wb" : "rb");
    if (!stream)
        return Fail(fd, errno);
    // Making a stream unbuffered cannot fail: it allocates nothing.
    if (write)
        setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}
