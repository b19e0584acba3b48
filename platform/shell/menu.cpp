// SPDX-License-Identifier: MIT
// Menus built from MENU resources and EnableMenuItem.
#include <QAction>
#include <QMenu>
#include <unordered_map>

#include "platform/gdi/resources.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/menu.h"
#include "platform/window/internal/display_updates.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"

namespace {

// The registry that turns a menu handle into its object. A handle is a counted number and not an
// address, so one that outlived its menu finds nothing here instead of freed memory. Read and
// changed under StateLock.
struct Menus {
    std::unordered_map<uintptr_t, MenuObject*> byHandle;
    uintptr_t next = 1;
};

// Allocated once and not deleted, so menus destroyed while the program's static objects go away
// still find it.
Menus& TheMenus() {
    static Menus* menus = new Menus;
    return *menus;
}

// Under StateLock.
MenuObject* MenuOf(HMENU menu) {
    auto& all = TheMenus().byHandle;
    auto it = all.find(reinterpret_cast<uintptr_t>(menu));
    return it == all.end() ? nullptr : it->second;
}

// Builds a popup's tree before its parent takes StateLock: the mutex is not recursive, so the
// recursion must stay outside the guard below.
HMENU NewMenu(const MENUITEMTEMPLATEW* items, WORD count) {
    auto* m = new MenuObject;
    for (WORD i = 0; i < count; ++i) {
        MenuItem item;
        item.id = items[i].id;
        item.text = items[i].text ? items[i].text : L"";
        if (items[i].popup)
            item.popup = NewMenu(items[i].popup, items[i].popupCount);
        m->items.push_back(item);
    }
    std::lock_guard<std::mutex> guard(StateLock());
    Menus& menus = TheMenus();
    // The counter only grows, so a handle is not given out again: the first is 0x20004, the next
    // 0x20008. Popups register before their parent and get the lower numbers.
    m->handle = reinterpret_cast<HMENU>(0x20000 + 4 * menus.next++);
    menus.byHandle[reinterpret_cast<uintptr_t>(m->handle)] = m;
    return m->handle;
}

// The item with a command, searched through the popups too (under StateLock).
MenuItem* FindItem(MenuObject* m, UINT id) {
    // Callers pass MenuOf's result unchecked; an unknown handle ends here.
    if (!m)
        return nullptr;
    for (MenuItem& item : m->items) {
        // An item that opens a popup is not matched by its own id. The search goes depth first,
        // and the first of two equal ids wins.
        if (!item.popup && item.id == id)
            return &item;
        if (item.popup) {
            if (MenuItem* found = FindItem(MenuOf(item.popup), id))
                return found;
        }
    }
    return nullptr;
}

const UINT kStateBits = MF_GRAYED | MF_DISABLED;

} // namespace

// The caller owns the returned tree and gives it back through DestroyMenuTree.
HMENU LoadMenuFromResource(WORD id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_MENU);
    auto* t = static_cast<const MENUTEMPLATEW*>(LoadResource(nullptr, found));
    return t ? NewMenu(t->items, t->itemCount) : nullptr;
}

// Unregisters the menu before freeing it, so later lookups miss it and a second call returns
// early. The popups are destroyed after the lock is released, since each call takes it again.
void DestroyMenuTree(HMENU menu) {
    MenuObject* m;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        m = MenuOf(menu);
        if (!m)
            return;
        TheMenus().byHandle.erase(reinterpret_cast<uintptr_t>(menu));
    }
    for (MenuItem& item : m->items) {
        if (item.popup)
            DestroyMenuTree(item.popup);
    }
    // Deferred, because the QMenu may still be open or delivering a signal further up the stack.
    if (m->qmenu)
        m->qmenu->deleteLater();
    delete m;
}

HMENU SubMenuOf(HMENU menu, int index) {
    std::lock_guard<std::mutex> guard(StateLock());
    MenuObject* m = MenuOf(menu);
    if (!m || index < 0 || index >= (int)m->items.size())
        return nullptr;
    return m->items[index].popup;
}

// Each popup needs the owner too, because an action asks the menu that directly holds it. The
// popups are collected first and visited once the lock is free.
void SetMenuOwner(HMENU menu, HWND owner) {
    std::vector<HMENU> popups;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        MenuObject* m = MenuOf(menu);
        if (!m)
            return;
        m->owner = owner;
        for (MenuItem& item : m->items) {
            if (item.popup)
                popups.push_back(item.popup);
        }
    }
    for (HMENU popup : popups)
        SetMenuOwner(popup, owner);
}

// Builds the QMenu at first use and keeps it, so repeated calls return the same one. UI thread
// only, as it creates widgets.
QMenu* QMenuOf(HMENU menu) {
    MenuObject* m;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        m = MenuOf(menu);
    }
    if (!m)
        return nullptr;
    if (m->qmenu)
        return m->qmenu;
    auto* qmenu = new QMenu(DeviceScreen::Instance());
    m->qmenu = qmenu;
    for (MenuItem& item : m->items) {
        if (item.popup) {
            QMenu* sub = QMenuOf(item.popup);
            if (sub) {
                sub->setTitle(QString::fromStdWString(item.text));
                qmenu->addMenu(sub);
            }
            continue;
        }
        QAction* action = qmenu->addAction(QString::fromStdWString(item.text));
        action->setEnabled(!(item.state & kStateBits));
        item.action = action;
        UINT id = item.id;
        // Holds the handle and id, not pointers: if the tree is destroyed before the action fires,
        // the lookup fails and nothing is posted.
        QObject::connect(action, &QAction::triggered, qmenu, [menu, id] {
            HWND owner;
            {
                std::lock_guard<std::mutex> guard(StateLock());
                MenuObject* mo = MenuOf(menu);
                MenuItem* item = FindItem(mo, id);
                // An item grayed a moment ago, before its paint, is not chosen.
                owner = mo && item && !(item->state & kStateBits) ? mo->owner : nullptr;
            }
            // Posted, so that the command runs once the menu has closed.
            if (owner)
                PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        });
    }
    return qmenu;
}

// The caller already holds StateLock. Returns 0 for an enabled item and -1 for none, so test for
// -1 before reading bits.
int MenuItemStateLocked(HMENU menu, UINT id) {
    MenuItem* item = FindItem(MenuOf(menu), id);
    return item ? (int)(item->state & kStateBits) : -1;
}

bool MenuItemTextOf(HMENU menu, UINT id, std::wstring* text) {
    std::lock_guard<std::mutex> guard(StateLock());
    MenuItem* item = FindItem(MenuOf(menu), id);
    if (!item)
        return false;
    *text = item->text;
    return true;
}

// Acts as a user's choice would: refuses a missing or disabled item, builds the menu if nothing
// has shown it yet, then fires the action.
bool TriggerMenuItemOnUi(HMENU menu, UINT id) {
    PaintPendingNow(); // the action shows the state the mirror holds
    QPointer<QAction> action;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        MenuItem* item = FindItem(MenuOf(menu), id);
        if (!item || (item->state & kStateBits))
            return false;
        action = item->action;
    }
    if (!action) {
        QMenuOf(menu); // build the actions
        std::lock_guard<std::mutex> guard(StateLock());
        MenuItem* item = FindItem(MenuOf(menu), id);
        action = item ? item->action : nullptr;
    }
    if (!action || !action->isEnabled())
        return false;
    // Runs the handler from QMenuOf at once, and that takes StateLock, so the lock must be free
    // here.
    action->trigger();
    return true;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    UINT wanted = flags & kStateBits;
    // Only what is shown changes: the mirror takes it now, the action is painted later.
    DisplayUpdate update;
    // The guard comes after update, so it is destroyed first: update ends with StateLock released,
    // which PaintMenuItemState needs to take.
    std::lock_guard<std::mutex> guard(StateLock());
    MenuItem* item = FindItem(MenuOf(menu), id);
    if (!item)
        return -1;
    // The old bits are the result. Graying an enabled item returns 0; graying it again returns
    // MF_GRAYED and records no change.
    UINT previous = item->state & kStateBits;
    if (previous != wanted) {
        item->state = (item->state & ~kStateBits) | wanted;
        update.change.kind = 'm';
        update.change.menu = menu;
        update.change.id = (int)id;
        update.change.value = (int)wanted;
    }
    return (BOOL)previous;
}

// Reads the state of this moment, not that of the call which asked for painting, so several quick
// changes end at the last one. An item without an action needs no paint: QMenuOf applies the state
// when it builds it.
void PaintMenuItemState(HMENU menu, UINT id) {
    QPointer<QAction> action;
    UINT state;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        MenuItem* item = FindItem(MenuOf(menu), id);
        if (!item)
            return; // the menu went away since the call
        action = item->action;
        state = item->state & kStateBits;
    }
    if (action)
        action->setEnabled(!state);
}

namespace {
// Display updates paint the items' states through this, set before main.
[[maybe_unused]] const bool s_paintsMenuItems = (SetMenuItemPainter(&PaintMenuItemState), true);
} // namespace

// The menu is built before the lock is taken, as QMenuOf locks too. The action stays the QMenu's;
// callers must not delete it.
QAction* MenuItemAction(HMENU menu, UINT id) {
    QMenuOf(menu);
    std::lock_guard<std::mutex> guard(StateLock());
    MenuItem* item = FindItem(MenuOf(menu), id);
    return item ? item->action.data() : nullptr;
}
