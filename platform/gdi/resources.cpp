// SPDX-License-Identifier: MIT
// The resource registry: data registered by type and number at start-up.
#include <cstring>
#include <map>
#include <utility>

#include "platform/base/mutex.h"
#include "platform/gdi/internal/module.h"
#include "platform/gdi/resources.h"

// Keeps a process-wide map from type and number to a data pointer and size, which RegisterResource
// fills and the lookups read under one lock. An HRSRC is the address of the map's own entry, so
// LoadResource and SizeofResource need no second search. The registered bytes stay where they are;
// LoadStringW alone copies, into the caller's buffer.
struct HRSRC__ {
    const void* data;
    DWORD size;
};

namespace {

struct Registry {
    Mutex lock;
    std::map<std::pair<ULONG_PTR, WORD>, HRSRC__> entries GUARDED_BY(lock);
};

// Built on first use and never deleted, so the order in which static initialisers run does not
// matter.
Registry& TheRegistry() {
    static Registry* registry = new Registry; // filled by static initialisers of any file
    return *registry;
}

} // namespace

bool RegisterResource(LPCWSTR type, WORD id, const void* data, DWORD size) {
    if (!IS_INTRESOURCE(type) || !data)
        return false;
    Registry& r = TheRegistry();
    MutexLock guard(r.lock);
    // Registering the same type and number again overwrites the entry in place, so an HRSRC found
    // earlier then yields the new data.
    r.entries[{reinterpret_cast<ULONG_PTR>(type), id}] = HRSRC__{data, size};
    return true;
}

HRSRC FindResourceW(HINSTANCE, LPCWSTR name, LPCWSTR type) {
    // Resources are known by number only.
    if (!name || !type || !IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    Registry& r = TheRegistry();
    MutexLock guard(r.lock);
    auto it = r.entries.find(
        {reinterpret_cast<ULONG_PTR>(type), (WORD) reinterpret_cast<ULONG_PTR>(name)});
    if (it == r.entries.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return &it->second; // map nodes stay put
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
    return resource ? resource->data : nullptr;
}

DWORD SizeofResource(HINSTANCE, HRSRC resource) {
    return resource ? resource->size : 0;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0)
        return 0;
    buffer[0] = L'\0';
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_STRING);
    if (!found)
        return 0;
    const WCHAR* text = static_cast<const WCHAR*>(found->data);
    size_t units = found->size / sizeof(WCHAR);
    size_t length = 0;
    // Stops at the first NUL or at the registered size, so text without a terminator is not read
    // past its end.
    while (length < units && text[length])
        ++length;
    // One place is kept for the terminator: with bufferMax 4, a text of 5 units is cut to 3.
    if (length > (size_t)bufferMax - 1)
        length = bufferMax - 1;
    std::memcpy(buffer, text, length * sizeof(WCHAR));
    buffer[length] = L'\0';
    return (int)length;
}

const ICONRESOURCE* ProgramIcon() {
    Registry& r = TheRegistry();
    MutexLock guard(r.lock);
    // Keys sort by type, then number, so this lands on the lowest icon number, or past the icons
    // when there is none.
    auto it = r.entries.lower_bound({reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON), 0});
    if (it == r.entries.end() || it->first.first != reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON))
        return nullptr;
    return static_cast<const ICONRESOURCE*>(it->second.data);
}
