// SPDX-License-Identifier: MIT
// The full-screen directory chooser: a lazily read folder tree opened at the
// current store directory; Ok makes the selected directory the store
// directory.
#include "browse/dir_chooser.h"

#include <cwchar>

#include "browse/chooser_shell.h"
#include "browse/dir_tree.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/resources.h"
#include "platform/shell/shell.h"
#include "res/resource.h"
#include "shared/globals.h"
#include "shared/saved_setting.h"

namespace {

// The chooser's tree and its pictures, made at set-up; the pictures are
// released when the chooser ends.
HWND g_hDirTree = nullptr;
HIMAGELIST g_hFolderImages = nullptr;

HWND CreateDirTree(HWND dialog) {
    return CreateWindowExW(0, WC_TREEVIEWW, L"Select directory",
                           WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                               TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS,
                           6, 6, 228, 258, dialog, (HMENU)(UINT_PTR)IDC_DIR_TREE, g_hAppInstance,
                           nullptr);
}

// Can run more than once, since both handles are nulled. The tree window is a child of the dialog
// and goes with it, so only the handle is dropped here; the image list is not owned by the tree
// and has to be destroyed.
void ReleaseDirChooser() {
    if (g_hFolderImages) {
        ImageList_Destroy(g_hFolderImages);
        g_hFolderImages = nullptr;
    }
    g_hDirTree = nullptr;
}

// The order matters: OpenTreePath searches the top-level items, so they are read first, and its
// expansions come back through DirDlgProc, which works on g_hDirTree.
BOOL InitDirChooser(HWND dialog) {
    g_hDirTree = CreateDirTree(dialog);
    // The null item is the root, so this fills the top level.
    RefreshChildren(g_hDirTree, nullptr);

    WCHAR storePath[MAX_PATH] = {};
    GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), storePath, MAX_PATH);
    // An empty field counts as the root, for which OpenTreePath returns at once and leaves the
    // selection alone.
    if (storePath[0] == L'\0')
        wcscpy(storePath, L"\\");
    OpenTreePath(g_hDirTree, storePath);

    // The bitmap is cut into pictures 13 pixels wide, in the order of FolderImage; white becomes
    // transparent.
    g_hFolderImages = ImageList_LoadImage(g_hAppInstance, MAKEINTRESOURCEW(IDB_FOLDERS), 13, 3,
                                          0x00FFFFFF, IMAGE_BITMAP, 0);
    SendMessageW(g_hDirTree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)g_hFolderImages);

    switch (InitChooserShell(dialog)) {
    case CHOOSER_SHELL_READY:
        return TRUE;
    case CHOOSER_SHELL_DESTROYED:
        ReleaseDirChooser();
        return FALSE;
    // The chooser stays open here, so its tree and pictures must be kept.
    default:
        return FALSE;
    }
}

void EndDirChooser(HWND dialog) {
    EndDialog(dialog, 0);
    ReleaseDirChooser();
}

// Runs after both expanding and collapsing. Each expansion reads the directory again, replacing
// the single placeholder child that gave the item its button; collapsing only changes the picture.
void OnItemExpanded(const NMTREEVIEWW* info) {
    HTREEITEM item = info->itemNew.hItem;
    if (info->action == TVE_EXPAND) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetFolderImages(g_hDirTree, item, FOLDER_OPEN, FOLDER_OPEN_SELECTED);
        RefreshChildren(g_hDirTree, item);
        SetCursor(nullptr);
    } else {
        SetFolderImages(g_hDirTree, item, FOLDER_CLOSED, FOLDER_CLOSED_SELECTED);
    }
}

// With nothing selected the item is null and the path is "\", so Ok stores the root. A path too
// long for the buffer changes nothing and leaves the chooser open.
void ConfirmSelectedDirectory(HWND dialog) {
    HTREEITEM item = (HTREEITEM)SendMessageW(g_hDirTree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    WCHAR path[MAX_PATH];
    if (!GetItemPath(g_hDirTree, item, path))
        return;
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), path);
    SaveSetting(L"Directory", path);
    EndDirChooser(dialog);
}

} // namespace

BOOL DirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitDirChooser(dialog);
    case WM_SIZE:
        // Sizes that arrive before the tree exists are skipped. The margin is 2 pixels a side: a
        // 240 by 268 client area gives a 236 by 264 tree.
        if (g_hDirTree)
            MoveWindow(g_hDirTree, 2, 2, LOWORD(lParam) - 4, HIWORD(lParam) - 4, FALSE);
        return FALSE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(dialog);
            SetFocus(g_hDirTree);
        }
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->code == TVN_ITEMEXPANDEDW)
            OnItemExpanded(reinterpret_cast<const NMTREEVIEWW*>(lParam));
        return FALSE;
    }
    case WM_HOTKEY:
        // The Back key (Escape on a keyboard) cancels, as the Cancel key does.
        if (HIWORD(lParam) == VK_TBACK)
            EndDirChooser(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDM_OK:
            ConfirmSelectedDirectory(dialog);
            return TRUE;
        case IDCANCEL:
        case IDM_CANCEL:
            EndDirChooser(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
