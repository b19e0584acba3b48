// SPDX-License-Identifier: MIT
// Named mutexes across a user's processes, as locked files in the user's
// runtime directory: the system releases the lock when the process ends,
// so a copy that crashed leaves nothing that holds the next one back.
#include <QCryptographicHash>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/fs/host_dirs.h"
#include "platform/instance/instance.h"

namespace {
// What the handles point at: the process holds the name, or another does.
int s_owned;
int s_heldElsewhere;

// The file whose lock is the named mutex; empty, with the error set, when
// the name is empty or the user has no runtime directory.
std::string LockPathOf(LPCWSTR name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::string dir = UserRuntimeDirectory();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    QByteArray hash =
        QCryptographicHash::hash(QString::fromWCharArray(name).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(20);
    return dir + "/zaprel-lock-" + std::to_string(getuid()) + "-" + hash.toStdString();
}

int LockOnce(int fd, int operation) {
    int locked;
    do {
        locked = flock(fd, operation | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

} // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
    std::string path = LockPathOf(name);
    if (path.empty())
        return nullptr;
    // Kept open for the rest of the run when the lock is ours.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (LockOnce(fd, LOCK_EX) == 0) {
        SetLastError(ERROR_SUCCESS);
        return &s_owned;
    }
    int error = errno;
    descriptors::Release(fd);
    if (error != EWOULDBLOCK) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return &s_heldElsewhere;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    std::string path = LockPathOf(name);
    if (path.empty())
        return nullptr;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A shared lock is had only while nobody holds the name; it is let go at
    // once (the close does), so a claim that comes meanwhile fails at most
    // for that moment.
    const int locked = LockOnce(fd, LOCK_SH);
    const int error = errno;
    close(fd);
    if (locked == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (error != EWOULDBLOCK) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return &s_heldElsewhere;
}
