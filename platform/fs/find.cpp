// SPDX-License-Identifier: MIT
// Directory searches: a pattern "dir\*" read with opendir/readdir.
#include "platform/fs/find.h"

#include "platform/base/mutex.h"
#include "platform/fs/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <new>
#include <set>
#include <string>

namespace {

// Lists a directory through opaque handles. FindFirstFileW turns the pattern into a host path,
// opens it and reads up to the first reportable entry, FindNextFileW reads on from the same
// stream, and FindClose ends it. Both readers go through NextEntry, which offers entries to
// FillEntry until one is accepted. A handle is the address of its Search and counts as open while
// that address is in one mutex-guarded set, so it must be found there before it is dereferenced.
// The Search holds the DIR that FindClose closes.
struct Search {
    DIR* dir;
};

Mutex g_searchesLock;
std::set<Search*> g_searches GUARDED_BY(g_searchesLock);

Search* OpenSearch(HANDLE handle) {
    MutexLock guard(g_searchesLock);
    auto found = g_searches.find(static_cast<Search*>(handle));
    return found == g_searches.end() ? nullptr : *found;
}

// The host directory of a pattern "dir\*" (the directory part taken as it
// is): backslashes become slashes, an empty directory part is the working
// directory. False for other patterns and for text that does not convert.
bool PatternDirectory(LPCWSTR pattern, std::string& dir) {
    size_t n = std::wcslen(pattern);
    // Testing n > 1 first keeps a lone "*" from reading before the string. "\home\*" passes, while
    // "\home\a*" and "\home\*.txt" do not.
    if (n == 0 || pattern[n - 1] != L'*' || (n > 1 && pattern[n - 2] != L'\\'))
        return false;
    if (n == 1) {
        dir.assign(1, '.');
        return true;
    }
    // Dropping only the "*" keeps the final backslash, so "\*" becomes "/" and not an empty path,
    // which HostPathOf refuses.
    return HostPathOf(std::wstring_view(pattern, n - 1), dir);
}

bool IsDirectory(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    // Only a link, or a type the file system did not report, needs the extra stat below.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    // The name is resolved against the open directory, not the working directory. Flags of 0
    // follow links, and a dangling link fails here and so counts as no directory.
    return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Fills `data` from one directory entry; false for an entry that is skipped.
bool FillEntry(DIR* dir, const dirent* entry, WIN32_FIND_DATAW* data) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    WCHAR wide[MAX_PATH];
    // Room for MAX_PATH - 1 characters and the NUL: longer names fail to convert.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, MAX_PATH);
    // With a length of -1 the count n includes the terminator, so the copy below ends the name
    // too.
    if (n <= 0 || std::wcschr(wide, L'\\'))
        return false;
    std::wmemcpy(data->cFileName, wide, (size_t)n);
    data->dwFileAttributes =
        IsDirectory(dir, entry) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    return true;
}

// Reads entries until one can be reported. False at the end or on an error.
bool NextEntry(DIR* dir, WIN32_FIND_DATAW* data, DWORD& error) {
    for (;;) {
        // readdir returns null both at the end and on failure, and only a failure sets errno. It
        // is cleared on every pass because FillEntry's calls may have changed it.
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            error = errno == 0 ? ERROR_NO_MORE_FILES : ERROR_GEN_FAILURE;
            return false;
        }
        if (FillEntry(dir, entry, data))
            return true;
    }
}

DWORD ErrorFromOpen(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EMFILE:
    case ENFILE:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_PATH_NOT_FOUND;
    }
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path;
    try {
        if (!PatternDirectory(pattern, path)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        SetLastError(ErrorFromOpen(errno));
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_SUCCESS;
    if (!NextEntry(dir, data, error)) {
        closedir(dir);
        SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    Search* search = new (std::nothrow) Search{dir};
    if (search) {
        try {
            MutexLock guard(g_searchesLock);
            g_searches.insert(search);
            return search;
        } catch (...) {
            delete search;
        }
    }
    closedir(dir);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    Search* search = OpenSearch(handle);
    if (!search || !data) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    if (!NextEntry(search->dir, data, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    Search* search = nullptr;
    {
        MutexLock guard(g_searchesLock);
        auto found = g_searches.find(static_cast<Search*>(handle));
        if (found != g_searches.end()) {
            search = *found;
            g_searches.erase(found);
        }
    }
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A directory stream is only read: its close has nothing to report.
    closedir(search->dir);
    delete search;
    return TRUE;
}
