// SPDX-License-Identifier: MIT
// The directory chooser's tree: one item per directory, named by the
// directory alone and read lazily. The null item stands for the root "\".
#pragma once

#include "platform/controls/controls.h"

// Picture indexes in the folder image list.
enum FolderImage {
    FOLDER_CLOSED = 0,
    FOLDER_OPEN = 1,
    FOLDER_CLOSED_SELECTED = 2,
    FOLDER_OPEN_SELECTED = 3,
};

void SetFolderImages(HWND tree, HTREEITEM item, int image, int selectedImage);

// Inserts a closed folder named `name` under parent (null: the top level), in
// sorted position.
HTREEITEM InsertFolderItem(HWND tree, HTREEITEM parent, LPCWSTR name);

// The item's name into a buffer of MAX_PATH characters; empty on failure.
void GetItemName(HWND tree, HTREEITEM item, WCHAR (&name)[MAX_PATH]);

// The item's directory path: "\", then each name from the top level down,
// each followed by "\" ("\" for the null item). FALSE, with `path` empty,
// when it would not fit MAX_PATH characters.
BOOL GetItemPath(HWND tree, HTREEITEM item, WCHAR (&path)[MAX_PATH]);

// The first of `first` and its following siblings named exactly `name`; null
// when none is.
HTREEITEM FindSiblingByName(HWND tree, HTREEITEM first, LPCWSTR name);

// Gives the item (directory dirPath, ending with "\") one child named after
// its first subdirectory, so that it shows an expand button. False when the
// directory has no subdirectory or cannot be searched.
bool AddFirstSubfolder(HWND tree, HTREEITEM item, LPCWSTR dirPath);

// Replaces the item's children by its directory's subdirectories. A directory
// that cannot be searched or holds nothing keeps the children it had.
void RefreshChildren(HWND tree, HTREEITEM item);

// Expands the tree along path ("\a\b\") and selects its last directory. The
// walk stops at the first level that is not found (names compare exactly);
// characters after the last backslash are ignored.
void OpenTreePath(HWND tree, LPCWSTR path);
