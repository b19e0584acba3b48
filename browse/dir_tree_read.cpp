// SPDX-License-Identifier: MIT
// Reading directories into the tree: an expanded item's subdirectories, and
// for each of them just enough to know whether it has any of its own.
#include <cwchar>

#include "browse/browse_path.h"
#include "browse/dir_tree.h"
#include "platform/fs/find.h"

namespace {

// dirPath + name + "\" into out; false when it would not fit. A directory
// whose path does not fit is not shown, since it could be neither entered
// nor stored.
bool ChildPath(LPCWSTR dirPath, LPCWSTR name, WCHAR (&out)[MAX_PATH]) {
    size_t base = wcslen(dirPath), n = wcslen(name);
    if (base + n + 1 > kMaxPathLength)
        return false;
    wmemcpy(out, dirPath, base);
    wmemcpy(out + base, name, n);
    out[base + n] = L'\\';
    out[base + n + 1] = L'\0';
    return true;
}

bool IsListedDirectory(LPCWSTR dirPath, const WIN32_FIND_DATAW& data,
                       WCHAR (&childPath)[MAX_PATH]) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           ChildPath(dirPath, data.cFileName, childPath);
}

void DeleteChildren(HWND tree, HTREEITEM item) {
    for (;;) {
        HTREEITEM child = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM,
                                                  item ? TVGN_CHILD : TVGN_ROOT, (LPARAM)item);
        if (!child || !SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)child))
            return;
    }
}

} // namespace

bool AddFirstSubfolder(HWND tree, HTREEITEM item, LPCWSTR dirPath) {
    WCHAR pattern[MAX_PATH];
    if (!MakeSearchPattern(dirPath, pattern))
        return false;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do {
        WCHAR childPath[MAX_PATH];
        if (IsListedDirectory(dirPath, data, childPath)) {
            InsertFolderItem(tree, item, data.cFileName);
            found = true;
            break;
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

void RefreshChildren(HWND tree, HTREEITEM item) {
    WCHAR path[MAX_PATH], pattern[MAX_PATH];
    if (!GetItemPath(tree, item, path) || !MakeSearchPattern(path, pattern))
        return;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    DeleteChildren(tree, item);
    do {
        WCHAR childPath[MAX_PATH];
        if (IsListedDirectory(path, data, childPath)) {
            HTREEITEM child = InsertFolderItem(tree, item, data.cFileName);
            AddFirstSubfolder(tree, child, childPath);
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
}
