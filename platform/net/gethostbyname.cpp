// SPDX-License-Identifier: MIT
// Host name lookup with the answer kept per thread.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/mutex.h"
#include "platform/net/socket_handles.h"
#include "platform/net/sys_net.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

namespace {

// Resolves a host name to IPv4 addresses, either on the calling thread or on a helper thread that
// the caller can abandon once its socket is closed. Both ways end in one answer per thread whose
// pointers lead into that thread's own storage, so the caller frees nothing and the next
// successful lookup on the thread overwrites it. Failures return null with an error set.
constexpr int kMaxAddresses = 16;

struct HostAnswer {
    hostent entry;
    std::string name;
    char* aliases[1];
    uint32_t addresses[kMaxAddresses];
    char* addressList[kMaxAddresses + 1];
};

thread_local HostAnswer t_answer;

// Puts count addresses found for name into the calling thread's answer.
hostent* Answer(const char* name, const uint32_t* addresses, int count) {
    HostAnswer& a = t_answer;
    try {
        a.name = name;
    } catch (...) {
        WsaSetError(WSAENOBUFS);
        return nullptr;
    }
    a.aliases[0] = nullptr;
    for (int i = 0; i < count; ++i) {
        a.addresses[i] = addresses[i];
        a.addressList[i] = reinterpret_cast<char*>(&a.addresses[i]);
    }
    // Ends the list: two addresses fill slots 0 and 1, and the null goes into slot 2. With all 16
    // in use it takes the extra slot.
    a.addressList[count] = nullptr;
    a.entry.h_name = a.name.data();
    a.entry.h_aliases = a.aliases;
    a.entry.h_addrtype = AF_INET;
    a.entry.h_length = 4;
    a.entry.h_addr_list = a.addressList;
    return &a.entry;
}

// One lookup on a thread of its own, shared by that thread and its caller:
// whichever leaves last releases it.
struct Lookup {
    Mutex lock;
    std::condition_variable done;
    bool finished GUARDED_BY(lock) = false;
    std::string name;
    int count GUARDED_BY(lock) = 0;
    int error GUARDED_BY(lock) = 0;
    // Written by the lookup's thread before it is finished, read after.
    uint32_t addresses[kMaxAddresses];
};

// How often a waiting caller looks whether its socket was closed.
constexpr auto kCloseCheck = std::chrono::milliseconds(20);

} // namespace

hostent* gethostbyname(const char* name) {
    if (!name) {
        WsaSetError(WSAEFAULT);
        return nullptr;
    }
    uint32_t addresses[kMaxAddresses];
    int error = 0;
    int count = sysnet::Resolve(name, addresses, kMaxAddresses, &error);
    if (count <= 0) {
        WsaSetError(error);
        return nullptr;
    }
    return Answer(name, addresses, count);
}

hostent* WSAGetHostByNameWhileOpen(SOCKET s, const char* name) {
    if (!name) {
        WsaSetError(WSAEFAULT);
        return nullptr;
    }
    std::shared_ptr<Lookup> lookup;
    try {
        lookup = std::make_shared<Lookup>();
        lookup->name = name;
        std::thread([lookup] {
            int error = 0;
            int count =
                sysnet::Resolve(lookup->name.c_str(), lookup->addresses, kMaxAddresses, &error);
            MutexLock hold(lookup->lock);
            lookup->count = count;
            lookup->error = error;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (...) {
        WsaSetError(WSAENOBUFS);
        return nullptr;
    }
    MutexLock hold(lookup->lock);
    while (!lookup->finished) {
        if (sockhandles::IsClosed(s)) {
            WsaSetError(WSAEINTR);
            return nullptr;
        }
        hold.WaitUntil(lookup->done, std::chrono::steady_clock::now() + kCloseCheck);
    }
    if (sockhandles::IsClosed(s)) {
        WsaSetError(WSAEINTR);
        return nullptr;
    }
    if (lookup->count <= 0) {
        WsaSetError(lookup->error);
        return nullptr;
    }
    return Answer(name, lookup->addresses, lookup->count);
}
