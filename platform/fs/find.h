// SPDX-License-Identifier: MIT
// Directory enumeration over device paths.
//
// A pattern is a directory path ending with a backslash followed by "*"
// ("\home\ann\*", or "*" alone for the working directory); the directory part
// is taken literally. Every other pattern is refused with
// ERROR_INVALID_PARAMETER. Each backslash stands for a slash. A search lists
// every entry of the directory, hidden ones included, but never "." or "..".
// FILE_ATTRIBUTE_DIRECTORY follows symbolic links (a link to a directory is a
// directory; a dangling link is a plain entry). An entry whose name cannot be
// given whole is left out rather than cut: a name that is not valid UTF-8, one
// of MAX_PATH characters or more, or one holding a backslash (which a device
// path would read as a separator).
#pragma once

#include "platform/base/base.h"

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    WCHAR cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// Starts a search and fills `data` with its first entry. INVALID_HANDLE_VALUE
// when the directory cannot be read (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED)
// or holds no entry (ERROR_FILE_NOT_FOUND).
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
// Ends a search. A handle that is not an open search fails harmlessly.
BOOL FindClose(HANDLE search);
