// SPDX-License-Identifier: MIT
// The file chooser's position: going up, and looking into a directory.
#include "browse/browse_path.h"

#include <cwchar>

#include "browse/file_chooser.h"
#include "platform/fs/find.h"

// Moves the browsing position by cutting the shared g_szBrowsePath in place, and tests a directory
// by opening a search on it. The search pattern is built first, in the caller's buffer. A
// directory too long for one counts as having no entries.
void BrowseUp() {
    size_t n = wcslen(g_szBrowsePath);
    if (n == 0)
        return;
    size_t i = n - 1;
    if (g_szBrowsePath[i] == L'\\') {
        if (i == 0)
            return;
        --i;
    }
    for (;;) {
        if (g_szBrowsePath[i] == L'\\') {
            g_szBrowsePath[i + 1] = L'\0';
            return;
        }
        if (i == 0)
            return;
        --i;
    }
}

bool MakeSearchPattern(LPCWSTR directory, WCHAR (&pattern)[MAX_PATH]) {
    size_t n = wcslen(directory);
    // Leaves room for "*" and the terminator: 258 characters still fit, 259 are refused.
    if (n + 1 > kMaxPathLength)
        return false;
    wmemcpy(pattern, directory, n);
    pattern[n] = L'*';
    pattern[n + 1] = L'\0';
    return true;
}

bool DirectoryHasEntries(LPCWSTR path) {
    WCHAR pattern[MAX_PATH];
    if (!MakeSearchPattern(path, pattern))
        return false;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}
