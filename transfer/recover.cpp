// SPDX-License-Identifier: MIT
// Start-up recovery: a receive cut off by a crash, a kill or a power loss
// left its bytes in a hidden file of the store directory; they are put under
// a name the user sees.
#include "transfer/recover.h"

#include <cwchar>

#include "platform/fs/directory.h"
#include "platform/fs/find.h"
#include "transfer/receive_target.h"
#include "transfer/store_path.h"

namespace {

constexpr size_t PREFIX_LENGTH = sizeof(HIDDEN_FILE_PREFIX) / sizeof(WCHAR) - 1;

bool IsHex(WCHAR c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
}

// Skips one run of hex digits; null when there is none.
const WCHAR* SkipHex(const WCHAR* p) {
    const WCHAR* start = p;
    while (IsHex(*p))
        ++p;
    return p == start ? nullptr : p;
}

// Whether name is one of the program's hidden receive files, made as
// CreateHiddenFileAtW makes them: the prefix, three runs of hex digits and,
// optionally, "-" and the target's name. *target points at that name, or at
// the empty end when there is none.
bool IsHiddenReceiveFile(const WCHAR* name, const WCHAR** target) {
    if (std::wcsncmp(name, HIDDEN_FILE_PREFIX, PREFIX_LENGTH) != 0)
        return false;
    const WCHAR* p = name + PREFIX_LENGTH;
    for (int run = 0; run < 3; ++run) {
        p = SkipHex(p);
        if (!p)
            return false;
        if (run < 2) {
            if (*p != L'-')
                return false;
            ++p;
        }
    }
    if (*p == L'-' && p[1] != L'\0') {
        *target = p + 1;
        return true;
    }
    *target = p;
    return *p == L'\0';
}

// Gives the hidden file a visible name, never replacing anything.
bool BringToLight(HDIRECTORY store, const WCHAR* hidden, const WCHAR* target) {
    WCHAR name[MAX_PATH + 16];
    // The target's name went through the receive's own checks; a hidden
    // name that was written by hand may still hold anything, so it is read
    // as a received name once more.
    char narrow[MAX_PATH * 4];
    WCHAR stored[MAX_PATH];
    if (target[0] &&
        WideCharToMultiByte(CP_ACP, 0, target, -1, narrow, sizeof narrow, nullptr, nullptr) > 0 &&
        StoredName(narrow, stored, MAX_PATH)) {
        std::swprintf(name, MAX_PATH + 16, L"%ls%ls", stored, PART_SUFFIX);
        if (MoveFileAtW(store, hidden, name, 0))
            return true;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (int count = 1; count < 1000; ++count) {
        if (count == 1)
            std::swprintf(name, MAX_PATH + 16, L"recovered-%04u%02u%02u-%02u%02u%02u%ls", now.wYear,
                          now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, PART_SUFFIX);
        else
            std::swprintf(name, MAX_PATH + 16, L"recovered-%04u%02u%02u-%02u%02u%02u-%d%ls",
                          now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          count, PART_SUFFIX);
        if (MoveFileAtW(store, hidden, name, 0))
            return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

} // namespace

int RecoverUnfinishedReceives() {
    WCHAR directory[MAX_PATH];
    if (GetStoreDirectory(directory) < 0)
        return 0;
    HDIRECTORY store = OpenDirectoryW(directory);
    if (!store)
        return 0;
    WCHAR pattern[MAX_PATH + 2];
    std::swprintf(pattern, MAX_PATH + 2, L"%ls*", directory);
    // The new names do not look hidden, so the search cannot meet one twice.
    int found = 0;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const WCHAR* target = nullptr;
            if (entry.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY &&
                IsHiddenReceiveFile(entry.cFileName, &target) &&
                IsFileAbandonedAtW(store, entry.cFileName)) {
                // A receive cut off may have set room aside for all it
                // expected: what did not arrive takes no space.
                ReleaseUnusedSpaceAtW(store, entry.cFileName);
                if (BringToLight(store, entry.cFileName, target))
                    ++found;
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    CloseDirectory(store);
    return found;
}
