// SPDX-License-Identifier: MIT
// The registry of the current user: keys holding named values.
//
// HKEY_CURRENT_USER is kept per user in one text file,
// $XDG_CONFIG_HOME/zaprel/registry ($XDG_CONFIG_HOME defaults to ~/.config;
// a relative value is ignored, as the XDG rules ask). The file is rewritten
// whole on every change: under an exclusive lock on zaprel/registry.lock it is
// read again, changed, written to a temporary file, flushed to disk and renamed
// over the old one. A crash leaves the old or the new file, never a torn one,
// and two processes writing at once both keep their values.
//
// Wide text: WCHAR is a 4-byte unit here, while the store keeps text as
// UTF-16LE code units, so that byte sizes of stored texts are those of the
// handheld (a 259-character path with its NUL takes 520 bytes). For REG_SZ
// the byte sizes passed in and out are those of the caller's WCHAR data,
// (length + 1) * sizeof(WCHAR) for a NUL-ended text; each WCHAR becomes one
// UTF-16 unit (two for a character beyond U+FFFF) on the way in and back on
// the way out. Every unit is kept, the NUL and whatever follows it included.
// Data of other types is kept byte for byte as given.
//
// Lines may end in CRLF, as an editor of another system leaves them. A file
// that still cannot be parsed (a hand edit gone wrong) never blocks the
// registry: the first call that meets it moves it to zaprel/registry.broken
// (or registry.broken.1, .2, ... when that name is taken: none is replaced)
// and goes on with an empty registry, returning ERROR_REGISTRY_RECOVERED;
// RegCreateKeyExW then also gives its handle, and RegSetValueExW has stored
// its value. Later calls see the new file. A file that cannot be read at all
// (its mode, a folder or a device in its place, a failing disk) is left as it
// is and never written over: every call that meets it fails with
// ERROR_REGISTRY_IO_FAILED.
//
// Key and value names compare exactly. The access masks are accepted and not
// checked. All functions return ERROR_SUCCESS or an error number.
#pragma once

#include "platform/base/base.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)

#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x00000000L

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
// An empty or null subKey opens `key` itself again.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);

// Opens a key, creating it and every missing parent first. `disposition`, when
// given, tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);

// Reads a value. With `data` null only the type and the size are told. With a
// buffer, *dataSize holds its size in bytes: data that does not fit fails with
// ERROR_MORE_DATA (nothing copied, *dataSize set to the size needed);
// otherwise the data is copied and *dataSize set to the bytes copied. An
// absent value fails with ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);

// Stores exactly the given bytes (REG_SZ: sizeof(WCHAR) per unit, see above)
// under the name, replacing what was there.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);

LONG RegCloseKey(HKEY key);
