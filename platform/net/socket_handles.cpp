// SPDX-License-Identifier: MIT
// The handle table of the socket layer.
#include "platform/net/socket_handles.h"

#include <atomic>
#include <new>
#include <unordered_map>

#include "platform/base/mutex.h"
#include "platform/net/sys_net.h"

namespace sockhandles {

namespace {

// Maps handle numbers to descriptors and decides when a descriptor is closed. Add makes an entry,
// Pin and Unpin count the calls using it, and Close marks it closed. The entry is erased and its
// descriptor closed by Close itself when nothing is pinned, otherwise by the Unpin that brings the
// count to zero. One mutex guards the table and the handle counter, and each successful Pin needs
// exactly one Unpin.
struct Entry {
    int fd;
    int pins;
    bool closed;
    unsigned connectLimitMs;
};

// The table in parts, each with its own lock: every call on a socket pins
// its handle and lets it go again, and many receives at once would
// otherwise queue up on one lock for it.
struct Part {
    Mutex lock;
    std::unordered_map<uintptr_t, Entry> table GUARDED_BY(lock);
};
constexpr uintptr_t PARTS = 16;
Part s_parts[PARTS];
std::atomic<uintptr_t> s_next{1};

Part& PartOf(uintptr_t handle) {
    return s_parts[handle % PARTS];
}

} // namespace

uintptr_t Add(int fd) {
    const uintptr_t handle = s_next.fetch_add(1);
    Part& part = PartOf(handle);
    MutexLock hold(part.lock);
    try {
        part.table.emplace(handle, Entry{fd, 0, false, 0});
    } catch (...) {
        sysnet::Close(fd);
        return 0;
    }
    return handle;
}

int Pin(uintptr_t handle) {
    Part& part = PartOf(handle);
    MutexLock hold(part.lock);
    auto it = part.table.find(handle);
    if (it == part.table.end() || it->second.closed)
        return -1;
    ++it->second.pins;
    return it->second.fd;
}

bool Unpin(uintptr_t handle) {
    int closeFd = -1;
    bool closed;
    {
        Part& part = PartOf(handle);
        MutexLock hold(part.lock);
        auto it = part.table.find(handle);
        if (it == part.table.end())
            return true;
        closed = it->second.closed;
        if (--it->second.pins == 0 && closed) {
            closeFd = it->second.fd;
            part.table.erase(it);
        }
    }
    if (closeFd >= 0)
        sysnet::Close(closeFd);
    return closed;
}

bool Close(uintptr_t handle) {
    int closeFd = -1;
    {
        Part& part = PartOf(handle);
        MutexLock hold(part.lock);
        auto it = part.table.find(handle);
        if (it == part.table.end() || it->second.closed)
            return false;
        it->second.closed = true;
        // Linux close() does not wake a call blocked on the descriptor; a
        // shutdown does.
        if (it->second.pins > 0) {
            sysnet::Shutdown(it->second.fd);
        } else {
            closeFd = it->second.fd;
            part.table.erase(it);
        }
    }
    if (closeFd >= 0)
        sysnet::Close(closeFd);
    return true;
}

bool IsClosed(uintptr_t handle) {
    Part& part = PartOf(handle);
    MutexLock hold(part.lock);
    auto it = part.table.find(handle);
    return it == part.table.end() || it->second.closed;
}

bool SetConnectLimit(uintptr_t handle, unsigned milliseconds) {
    Part& part = PartOf(handle);
    MutexLock hold(part.lock);
    auto it = part.table.find(handle);
    if (it == part.table.end() || it->second.closed)
        return false;
    it->second.connectLimitMs = milliseconds;
    return true;
}

unsigned ConnectLimit(uintptr_t handle) {
    Part& part = PartOf(handle);
    MutexLock hold(part.lock);
    auto it = part.table.find(handle);
    return it == part.table.end() ? 0 : it->second.connectLimitMs;
}

} // namespace sockhandles
