// SPDX-License-Identifier: MIT
// The nearby service's calls, its seam (platform/testing/README.md): each
// records what is wanted under the lock and wakes the service's thread.
#include <map>
#include <utility>

#include "platform/base/utf8.h"
#include "platform/nearby/nearby_service.h"

namespace {

nearby::Browse* Find(nearby::Service& s, HNEARBY handle) REQUIRES(nearby::Lock()) {
    auto it = s.browses.find((int)(intptr_t)handle);
    return it == s.browses.end() || it->second->ended ? nullptr : it->second.get();
}

} // namespace

BOOL SHAnnounceNearby(const SHNEARBYSERVICE* service) {
    if (!service || service->cbSize != sizeof(SHNEARBYSERVICE) || !service->pszType ||
        service->wPort == 0)
        return FALSE;
    std::string type, text;
    if (!WideToUtf8(service->pszType, type) ||
        (service->pszText && !WideToUtf8(service->pszText, text)))
        return FALSE;
    nearby::Service* s = nearby::Get();
    if (!s)
        return FALSE;
    try {
        RecursiveMutexLock hold(nearby::Lock());
        nearby::Announcement& a = s->announcement;
        a.changed =
            a.changed || !a.wanted || a.type != type || a.text != text || a.port != service->wPort;
        a.wanted = true;
        a.type = std::move(type);
        a.text = std::move(text);
        a.port = service->wPort;
    } catch (...) {
        return FALSE;
    }
    nearby::Wake();
    return TRUE;
}

BOOL SHWithdrawNearby() {
    nearby::Service* s = nearby::Get();
    if (!s)
        return FALSE;
    {
        RecursiveMutexLock hold(nearby::Lock());
        s->announcement.wanted = false;
    }
    nearby::Wake();
    return TRUE;
}

HNEARBY SHBrowseNearby(LPCWSTR type, HWND window, UINT message) {
    std::string narrow;
    if (!type || !WideToUtf8(type, narrow) || narrow.empty())
        return nullptr;
    nearby::Service* s = nearby::Get();
    if (!s)
        return nullptr;
    int id = 0;
    try {
        auto browse = std::make_unique<nearby::Browse>();
        browse->type = std::move(narrow);
        browse->window = window;
        browse->message = message;
        RecursiveMutexLock hold(nearby::Lock());
        id = browse->id = s->nextId++;
        s->browses.emplace(id, std::move(browse));
    } catch (...) {
        return nullptr;
    }
    nearby::Wake();
    return (HNEARBY)(intptr_t)id;
}

int SHGetNearbyComputers(HNEARBY handle, SHNEARBYCOMPUTER* found, int capacity, DWORD* state) {
    nearby::Service* s = nearby::Get();
    if (!s)
        return -1;
    RecursiveMutexLock hold(nearby::Lock());
    nearby::Browse* b = Find(*s, handle);
    if (!b)
        return -1;
    b->posted = false;
    if (state)
        *state = b->state;
    // One entry per name and address: the daemon reports an instance once
    // per interface and protocol it was seen on.
    std::map<std::pair<std::wstring, std::wstring>, DWORD> unique;
    try {
        for (const auto& [key, instance] : b->found) {
            if (instance.resolved)
                unique[{instance.name, instance.address}] |= instance.flags;
        }
    } catch (...) {
        return -1;
    }
    int count = 0;
    for (const auto& [what, flags] : unique) {
        if (found && count < capacity) {
            SHNEARBYCOMPUTER& c = found[count];
            c = {};
            what.first.copy(c.szName, NEARBY_NAME_CHARS - 1);
            what.second.copy(c.szAddress, NEARBY_ADDRESS_CHARS - 1);
            c.dwFlags = flags;
        }
        ++count;
    }
    return count;
}

BOOL SHEndBrowseNearby(HNEARBY handle) {
    nearby::Service* s = nearby::Get();
    if (!s)
        return FALSE;
    {
        RecursiveMutexLock hold(nearby::Lock());
        nearby::Browse* b = Find(*s, handle);
        if (!b)
            return FALSE;
        b->ended = true;
    }
    nearby::Wake();
    return TRUE;
}
