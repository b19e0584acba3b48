// SPDX-License-Identifier: MIT
// Registry keys and values of the current user over the registry file.
#include "platform/reg/registry.h"

#include <cstring>
#include <new>
#include <set>

#include "platform/base/mutex.h"
#include "platform/reg/reg_store.h"

// An open key: its path below HKEY_CURRENT_USER ("" for the root itself).
struct HKEY__ {
    // Set when the handle is made and not changed afterwards. A handle holds no values, so each
    // query or change goes to the store again by this path.
    std::wstring path;
};

namespace {

Mutex g_keysLock;
std::set<HKEY> g_openKeys GUARDED_BY(g_keysLock);

bool IsCharacterText(const std::wstring& s) {
    for (WCHAR c : s) {
        if ((uint32_t)c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

// The path of `key`; false for a handle that is neither the root nor open.
bool KeyPath(HKEY key, std::wstring& path) {
    if (key == HKEY_CURRENT_USER) {
        path.clear();
        return true;
    }
    MutexLock guard(g_keysLock);
    if (!g_openKeys.count(key))
        return false;
    path = key->path;
    return true;
}

// Joins base and subKey; false when subKey has an empty component or
// characters that are not text.
bool JoinPath(const std::wstring& base, LPCWSTR subKey, std::wstring& out) {
    out = base;
    if (!subKey || !*subKey)
        return true;
    std::wstring sub = subKey;
    // A leading, trailing or doubled backslash would each make an empty component. front() and
    // back() need the non-empty text that the check above ensures.
    if (!IsCharacterText(sub) || sub.front() == L'\\' || sub.back() == L'\\' ||
        sub.find(L"\\\\") != std::wstring::npos)
        return false;
    out = base.empty() ? sub : base + L"\\" + sub;
    return true;
}

LONG OpenHandle(const std::wstring& path, PHKEY result) {
    HKEY key = new (std::nothrow) HKEY__{path};
    if (!key)
        return ERROR_NOT_ENOUGH_MEMORY;
    MutexLock guard(g_keysLock);
    g_openKeys.insert(key);
    *result = key;
    return ERROR_SUCCESS;
}

// The root exists even in an empty store, where no entry is listed for it.
bool KeyExists(const reg::Store& store, const std::wstring& path) {
    return path.empty() || store.keys.count(path) != 0;
}

// Lists the key and each of its parents as keys of their own.
void AddKeyWithParents(reg::Store& store, const std::wstring& path) {
    // For "A\\B\\C" this lists "A", then "A\\B", and the last line adds the whole path. Indexing
    // the map creates an absent key and leaves the values of a present one alone.
    for (size_t cut = path.find(L'\\'); cut != std::wstring::npos; cut = path.find(L'\\', cut + 1))
        store.keys[path.substr(0, cut)];
    store.keys[path];
}

// Runs `body`, turning an exception (out of memory) into an error number.
template <typename F> LONG Guarded(F body) {
    try {
        return body();
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    return Guarded([&]() -> LONG {
        if (!result)
            return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        std::wstring base, path;
        if (!KeyPath(key, base))
            return ERROR_INVALID_HANDLE;
        if (!JoinPath(base, subKey, path))
            return ERROR_INVALID_PARAMETER;
        reg::Store store;
        LONG loaded = reg::LoadStore(store);
        // A recovered store also ends the call here, with *result still null.
        if (loaded != ERROR_SUCCESS)
            return loaded;
        if (!KeyExists(store, path))
            return ERROR_FILE_NOT_FOUND;
        return OpenHandle(path, result);
    });
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
    return Guarded([&]() -> LONG {
        if (!result)
            return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        std::wstring base, path;
        if (!KeyPath(key, base))
            return ERROR_INVALID_HANDLE;
        if (!JoinPath(base, subKey, path))
            return ERROR_INVALID_PARAMETER;
        bool created = false;
        // The check and the insertion run on the store as read under the file lock, so two
        // processes creating the same key cannot both find it absent. Returning false leaves the
        // file unwritten.
        LONG updated = reg::UpdateStore([&](reg::Store& store) {
            if (KeyExists(store, path))
                return false;
            AddKeyWithParents(store, path);
            created = true;
            return true;
        });
        // Recovery is no failure here: the handle is still opened, and the recovery code is
        // returned unless opening it fails.
        if (updated != ERROR_SUCCESS && updated != ERROR_REGISTRY_RECOVERED)
            return updated;
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        LONG opened = OpenHandle(path, result);
        return opened == ERROR_SUCCESS ? updated : opened;
    });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
    return Guarded([&]() -> LONG {
        std::wstring path;
        if (!KeyPath(key, path))
            return ERROR_INVALID_HANDLE;
        if (data && !dataSize)
            return ERROR_INVALID_PARAMETER;
        reg::Store store;
        LONG loaded = reg::LoadStore(store);
        if (loaded != ERROR_SUCCESS)
            return loaded;
        auto found = store.keys.find(path);
        // The root may be unlisted and simply have no values, so the value is what is missing.
        // Another path that is absent was removed from the file after its handle was opened.
        if (found == store.keys.end())
            return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
        // A null name and an empty name mean the same value, as in RegSetValueExW.
        auto value = found->second.find(valueName ? valueName : L"");
        if (value == found->second.end())
            return ERROR_FILE_NOT_FOUND;
        std::vector<BYTE> out;
        if (value->second.type == REG_SZ) {
            if (!reg::StoredToWide(value->second.data, out))
                return ERROR_INVALID_DATA;
        } else {
            out = value->second.data;
        }
        // Set before the size check, so the caller learns the type even when the call ends in
        // ERROR_MORE_DATA.
        if (type)
            *type = value->second.type;
        if (!data) {
            if (dataSize)
                *dataSize = (DWORD)out.size();
            return ERROR_SUCCESS;
        }
        // Sizes are compared after conversion: "ab" with its NUL is 6 bytes in the store but 12
        // here, so an 8-byte buffer fails and is told 12.
        if (out.size() > *dataSize) {
            *dataSize = (DWORD)out.size();
            return ERROR_MORE_DATA;
        }
        // An empty vector may give a null data(), which memcpy must not receive even for zero
        // bytes.
        if (!out.empty())
            std::memcpy(data, out.data(), out.size());
        *dataSize = (DWORD)out.size();
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    return Guarded([&]() -> LONG {
        std::wstring path;
        if (!KeyPath(key, path))
            return ERROR_INVALID_HANDLE;
        if (!data && dataSize)
            return ERROR_INVALID_PARAMETER;
        std::wstring name = valueName ? valueName : L"";
        if (!IsCharacterText(name))
            return ERROR_INVALID_PARAMETER;
        reg::Value value;
        value.type = type;
        if (type == REG_SZ) {
            // Converted before UpdateStore, so text that is refused never reaches the file lock.
            if (!reg::WideToStored(data, dataSize, value.data))
                return ERROR_INVALID_PARAMETER;
        } else if (dataSize) {
            value.data.assign(data, data + dataSize);
        }
        return reg::UpdateStore([&](reg::Store& store) {
            // The key was open, so it existed; a file edited by hand since
            // gets it back with its parents.
            AddKeyWithParents(store, path);
            auto& values = store.keys[path];
            auto existing = values.find(name);
            // Type and bytes both match, so the file need not be rewritten.
            if (existing != values.end() && existing->second == value)
                return false;
            values[name] = value;
            return true;
        });
    });
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    {
        MutexLock guard(g_keysLock);
        if (!g_openKeys.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}
