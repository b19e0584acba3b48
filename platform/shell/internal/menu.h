// SPDX-License-Identifier: MIT
// Menus: what an HMENU names. Built from MENU resources; a popup's items are
// actions of a QMenu that send WM_COMMAND to the menu's owner window.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/window/internal/window_object.h"
#include "platform/window/windows.h"

class QMenu;
class QAction;

struct MenuItem {
    UINT id = 0;
    std::wstring text;
    UINT state = MF_ENABLED; // MF_GRAYED / MF_DISABLED / MF_CHECKED bits
    HMENU popup = nullptr;   // for a popup item
    bool separator = false;
    // For a radio item: the command of its group's first item, else 0.
    UINT radioGroup = 0;
    QPointer<QAction> action;
};

struct MenuObject {
    HMENU handle = nullptr;
    HWND owner = nullptr; // receives the items' WM_COMMAND
    std::vector<MenuItem> items;
    QPointer<QMenu> qmenu;
};

// Builds the menu of MENU resource `id`; null when there is none (UI thread).
HMENU LoadMenuFromResource(WORD id);
// Destroys a menu and its popups (UI thread).
void DestroyMenuTree(HMENU menu);
// The popup of top-level item `index`, null if none.
HMENU SubMenuOf(HMENU menu, int index);
// Sets who receives the commands of a menu and its popups.
void SetMenuOwner(HMENU menu, HWND owner);
// The QMenu showing a popup, built on first use (UI thread).
QMenu* QMenuOf(HMENU menu);
// Reads an item's state by command; -1 when missing.
int MenuItemStateLocked(HMENU menu, UINT id) REQUIRES(StateLock());
// The item text by command; false when missing (UI thread).
bool MenuItemTextOf(HMENU menu, UINT id, std::wstring* text);
// Triggers an item as a click would; false when missing or grayed (UI thread).
bool TriggerMenuItemOnUi(HMENU menu, UINT id);
// Shows an item's state from the mirror on its action, if built; for a radio
// item, that of every item of its group (UI thread).
void PaintMenuItemState(HMENU menu, UINT id);
// The action showing an item, building the menu first (UI thread); null when missing.
QAction* MenuItemAction(HMENU menu, UINT id);
