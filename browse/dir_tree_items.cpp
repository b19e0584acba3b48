// SPDX-License-Identifier: MIT
// Items of the directory tree: inserting, naming, pictures, and the path an
// item stands for.
#include <algorithm>
#include <cwchar>

#include "browse/browse_path.h"
#include "browse/dir_tree.h"

// Wraps the tree view's messages for setting pictures, inserting folders and reading names, and
// builds on the name reader to turn an item into a path or find a sibling. The tree itself holds
// all the state. A path comes from climbing the parent links, since an item stores only its own
// name.
void SetFolderImages(HWND tree, HTREEITEM item, int image, int selectedImage) {
    TVITEMW tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    tv.iImage = image;
    tv.iSelectedImage = selectedImage;
    SendMessageW(tree, TVM_SETITEMW, 0, (LPARAM)&tv);
}

HTREEITEM InsertFolderItem(HWND tree, HTREEITEM parent, LPCWSTR name) {
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    // The control picks the position among the siblings by name.
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(name);
    insert.item.iImage = FOLDER_CLOSED;
    insert.item.iSelectedImage = FOLDER_CLOSED_SELECTED;
    return (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&insert);
}

void GetItemName(HWND tree, HTREEITEM item, WCHAR (&name)[MAX_PATH]) {
    name[0] = L'\0';
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = name;
    tv.cchTextMax = MAX_PATH;
    // A failed read may leave the buffer in any state, so it is emptied again.
    if (!SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv))
        name[0] = L'\0';
}

BOOL GetItemPath(HWND tree, HTREEITEM item, WCHAR (&path)[MAX_PATH]) {
    // Built backwards: each name reversed, then the whole reversed at the end.
    WCHAR work[MAX_PATH + 1] = {L'\\'};
    size_t length = 1;
    for (; item; item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item)) {
        WCHAR name[MAX_PATH];
        GetItemName(tree, item, name);
        size_t n = wcslen(name);
        // Counts the name and its backslash, keeping one place for the terminator: from length 1,
        // a name of 257 characters fits and one of 258 fails.
        if (length + n + 1 > kMaxPathLength) {
            path[0] = L'\0';
            return FALSE;
        }
        std::reverse_copy(name, name + n, work + length);
        length += n;
        work[length++] = L'\\';
    }
    // For Sub under Dir, work holds "\buS\riD\", which turns into "\Dir\Sub\".
    std::reverse(work, work + length);
    wmemcpy(path, work, length);
    path[length] = L'\0';
    return TRUE;
}

HTREEITEM FindSiblingByName(HWND tree, HTREEITEM first, LPCWSTR name) {
    for (HTREEITEM item = first; item;
         item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
        WCHAR itemName[MAX_PATH];
        GetItemName(tree, item, itemName);
        // Case matters: "dir" does not match "Dir".
        if (wcscmp(itemName, name) == 0)
            return item;
    }
    return nullptr;
}
