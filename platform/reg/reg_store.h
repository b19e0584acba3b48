// SPDX-License-Identifier: MIT
// The registry file of the current user: its place, its text form, and
// locked, atomic changes to it. Private to the registry service.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/reg/registry.h"

namespace reg {

struct Value {
    DWORD type = 0;
    std::vector<BYTE> data; // REG_SZ: UTF-16LE units
    bool operator==(const Value&) const = default;
};

// Key paths are relative to HKEY_CURRENT_USER, components joined by one
// backslash ("Software\\Velstro\\Zaprel"). Every key is listed, its parents too.
struct Store {
    std::map<std::wstring, std::map<std::wstring, Value>> keys;
    bool operator==(const Store&) const = default;
};

// $XDG_CONFIG_HOME/zaprel (or ~/.config/zaprel), read anew on every call.
std::string StoreDirectory();
std::string StoreFile();

// The text form of a store. Parsing fails on anything it did not write.
std::string FormatStore(const Store& store);
bool ParseStore(const std::string& text, Store& store);

// Reads the file; a missing file is an empty store. ERROR_SUCCESS or an error
// number. A file that cannot be parsed is moved aside (under the lock) to
// NAME.broken, or NAME.broken.1, .2, ... when that is taken, and the store is
// empty: ERROR_REGISTRY_RECOVERED then, for this call only. A file that is
// there but cannot be read (its mode, no regular file, a failing disk) is
// left as it is: ERROR_REGISTRY_IO_FAILED, and the store is empty.
LONG LoadStore(Store& store);

// Under the file lock: reads the store again, lets `change` alter it, and
// when `change` returns true writes it back atomically. A file that cannot
// be parsed is moved aside first and the change starts from an empty store:
// ERROR_REGISTRY_RECOVERED when the change was written so. A file that
// cannot be read is never written over: ERROR_REGISTRY_IO_FAILED.
LONG UpdateStore(const std::function<bool(Store&)>& change);

// REG_SZ data between the caller's WCHAR units and the stored UTF-16LE units.
// False when the caller's size is not a whole number of units or a unit is not
// a character (a surrogate or beyond U+10FFFF), or the stored units do not pair.
bool WideToStored(const BYTE* data, size_t size, std::vector<BYTE>& out);
bool StoredToWide(const std::vector<BYTE>& stored, std::vector<BYTE>& out);

} // namespace reg
