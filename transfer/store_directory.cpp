// SPDX-License-Identifier: MIT
// The store directories held open for the running receives.
#include "transfer/store_directory.h"

#include "platform/base/mutex.h"

#include <string>
#include <vector>

namespace {

struct HeldDirectory {
    std::wstring path;
    HDIRECTORY handle;
    DIRECTORY_ID id;
    bool known; // the id could be read: another receive may share it
    int users;
};

Mutex s_lock;
std::vector<HeldDirectory> s_held GUARDED_BY(s_lock);

bool Same(const DIRECTORY_ID& a, const DIRECTORY_ID& b) {
    return a.volume == b.volume && a.index == b.index;
}

// The held directory of that path and id, with one more user; null for none.
HDIRECTORY ShareLocked(LPCWSTR path, const DIRECTORY_ID& id) REQUIRES(s_lock) {
    for (HeldDirectory& held : s_held) {
        if (held.known && Same(held.id, id) && held.path == path) {
            held.users++;
            return held.handle;
        }
    }
    return nullptr;
}

} // namespace

HDIRECTORY OpenStoreDirectory(LPCWSTR path) {
    if (!path)
        return nullptr;
    DIRECTORY_ID now;
    if (GetDirectoryIdW(path, &now)) {
        MutexLock hold(s_lock);
        if (HDIRECTORY shared = ShareLocked(path, now))
            return shared;
    }
    // Opened outside the lock: a slow file system holds up no other receive.
    HDIRECTORY opened = OpenDirectoryW(path);
    if (!opened)
        return nullptr;
    HeldDirectory held{{}, opened, {}, false, 1};
    held.known = GetDirectoryId(opened, &held.id) != FALSE;
    try {
        held.path = path;
        MutexLock hold(s_lock);
        // Another receive may have opened the same one meanwhile.
        if (held.known) {
            if (HDIRECTORY shared = ShareLocked(path, held.id)) {
                CloseDirectory(opened);
                return shared;
            }
        }
        s_held.push_back(std::move(held));
    } catch (...) {
        // Without room to note it, it serves this receive alone.
        return opened;
    }
    return opened;
}

void ReleaseStoreDirectory(HDIRECTORY directory) {
    if (!directory)
        return;
    {
        MutexLock hold(s_lock);
        for (auto it = s_held.begin(); it != s_held.end(); ++it) {
            if (it->handle != directory)
                continue;
            if (--it->users > 0)
                return;
            s_held.erase(it);
            break;
        }
    }
    // The last user, or one that was never noted.
    CloseDirectory(directory);
}
