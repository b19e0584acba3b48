// SPDX-License-Identifier: MIT
// Opening the tree at a stored path: each level expanded in turn, the last
// one selected.
#include <cwchar>

#include "browse/dir_tree.h"

void OpenTreePath(HWND tree, LPCWSTR path) {
    size_t length = wcslen(path);
    if (length < 2)
        return;
    HTREEITEM level = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    WCHAR name[MAX_PATH] = {};
    size_t nameLength = 0;
    for (size_t i = 1; i < length; ++i) {
        if (path[i] != L'\\') {
            if (nameLength + 1 >= MAX_PATH)
                return; // no directory has such a name
            name[nameLength++] = path[i];
            continue;
        }
        if (nameLength == 0)
            continue;
        name[nameLength] = L'\0';
        HTREEITEM found = FindSiblingByName(tree, level, name);
        if (!found)
            return;
        if (i == length - 1) {
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)found);
            return;
        }
        // The expansion notification re-reads the item's children.
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)found);
        level = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)found);
        nameLength = 0;
    }
}
