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
} // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string dir = UserRuntimeDirectory();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    QByteArray hash =
        QCryptographicHash::hash(QString::fromWCharArray(name).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(20);
    std::string path = dir + "/zaprel-lock-" + std::to_string(getuid()) + "-" + hash.toStdString();
    // Kept open for the rest of the run when the lock is ours.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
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
