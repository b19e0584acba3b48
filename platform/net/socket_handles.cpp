// SPDX-License-Identifier: MIT
// The handle table of the socket layer.
#include "platform/net/socket_handles.h"

#include <new>
#include <unordered_map>

#include "platform/base/mutex.h"
#include "platform/net/sys_net.h"

namespace sockhandles {

namespace {

struct Entry {
    int fd;
    int pins;
    bool closed;
    unsigned connectLimitMs;
};

Mutex s_lock;
std::unordered_map<uintptr_t, Entry> s_table GUARDED_BY(s_lock);
uintptr_t s_next GUARDED_BY(s_lock) = 1;

} // namespace

uintptr_t Add(int fd) {
    MutexLock hold(s_lock);
    uintptr_t handle = s_next++;
    try {
        s_table.emplace(handle, Entry{fd, 0, false, 0});
    } catch (...) {
        sysnet::Close(fd);
        return 0;
    }
    return handle;
}

int Pin(uintptr_t handle) {
    MutexLock hold(s_lock);
    auto it = s_table.find(handle);
    if (it == s_table.end() || it->second.closed)
        return -1;
    ++it->second.pins;
    return it->second.fd;
}

bool Unpin(uintptr_t handle) {
    int closeFd = -1;
    bool closed;
    {
        MutexLock hold(s_lock);
        auto it = s_table.find(handle);
        if (it == s_table.end())
            return true;
        closed = it->second.closed;
        if (--it->second.pins == 0 && closed) {
            closeFd = it->second.fd;
            s_table.erase(it);
        }
    }
    if (closeFd >= 0)
        sysnet::Close(closeFd);
    return closed;
}

bool Close(uintptr_t handle) {
    int closeFd = -1;
    {
        MutexLock hold(s_lock);
        auto it = s_table.find(handle);
        if (it == s_table.end() || it->second.closed)
            return false;
        it->second.closed = true;
        // Linux close() does not wake a call blocked on the descriptor; a
        // shutdown does.
        if (it->second.pins > 0) {
            sysnet::Shutdown(it->second.fd);
        } else {
            closeFd = it->second.fd;
            s_table.erase(it);
        }
    }
    if (closeFd >= 0)
        sysnet::Close(closeFd);
    return true;
}

bool IsClosed(uintptr_t handle) {
    MutexLock hold(s_lock);
    auto it = s_table.find(handle);
    return it == s_table.end() || it->second.closed;
}

bool SetConnectLimit(uintptr_t handle, unsigned milliseconds) {
    MutexLock hold(s_lock);
    auto it = s_table.find(handle);
    if (it == s_table.end() || it->second.closed)
        return false;
    it->second.connectLimitMs = milliseconds;
    return true;
}

unsigned ConnectLimit(uintptr_t handle) {
    MutexLock hold(s_lock);
    auto it = s_table.find(handle);
    return it == s_table.end() ? 0 : it->second.connectLimitMs;
}

} // namespace sockhandles
