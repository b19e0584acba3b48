// SPDX-License-Identifier: MIT
// Menus built from MENU resources, EnableMenuItem and CheckMenuRadioItem.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <map>
#include <unordered_map>

#include "platform/gdi/resources.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/menu.h"
#include "platform/window/internal/display_updates.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"

namespace {

// Keeps the menus behind each HMENU and shows them as QMenus. Loading a resource builds a tree of
// MenuObjects, registered by handle in one table under StateLock; a QMenu and its actions are
// built from that tree on first use. State changes go to the MenuItem first, under the lock, and a
// DisplayUpdate names the item to repaint; PaintMenuItemState then copies the state to the
// actions. A chosen action looks its item up again by handle and command and posts WM_COMMAND to
// the owner set by SetMenuOwner.
struct Menus {
    std::unordered_map<uintptr_t, MenuObject*> byHandle GUARDED_BY(StateLock());
    uintptr_t next GUARDED_BY(StateLock()) = 1;
    // The action groups that show radio items, by popup and first command
    // (UI thread).
    std::map<std::pair<HMENU, UINT>, QPointer<QActionGroup>> radioGroups;
};

Menus& TheMenus() {
    // Allocated on first call and not destroyed, so the table works during static initialisation
    // and still exists while other statics are torn down at exit.
    static Menus* menus = new Menus;
    return *menus;
}

// Under StateLock.
MenuObject* MenuOf(HMENU menu) REQUIRES(StateLock()) {
    auto& all = TheMenus().byHandle;
    // Null, unknown and destroyed handles all end here as null; no menu has handle 0, since
    // NewMenu's values start above 0x20000.
    auto it = all.find(reinterpret_cast<uintptr_t>(menu));
    return it == all.end() ? nullptr : it->second;
}

// Builds popups by recursion before taking the lock, so StateLock is not taken twice. Each popup
// is registered before its parent: for the first menu loaded, with one popup, the popup gets
// 0x20004 and the parent 0x20008. Handles are not reused, so a stale one finds nothing.
HMENU NewMenu(const MENUITEMTEMPLATEW* items, WORD count) {
    auto* m = new MenuObject;
    for (WORD i = 0; i < count; ++i) {
        MenuItem item;
        item.id = items[i].id;
        item.text = items[i].text ? items[i].text : L"";
        // A separator is a template row with no text, no command and no popup; a row lacking only
        // its text stays an ordinary item with an empty label.
        item.separator = !items[i].text && !items[i].id && !items[i].popup;
        if (items[i].popup)
            item.popup = NewMenu(items[i].popup, items[i].popupCount);
        m->items.push_back(item);
    }
    MutexLock guard(StateLock());
    Menus& menus = TheMenus();
    m->handle = reinterpret_cast<HMENU>(0x20000 + 4 * menus.next++);
    menus.byHandle[reinterpret_cast<uintptr_t>(m->handle)] = m;
    return m->handle;
}

// The item with a command, searched through the popups too.
MenuItem* FindItem(MenuObject* m, UINT id) REQUIRES(StateLock()) {
    if (!m)
        return nullptr;
    // Depth first, in item order: with duplicate commands the first one met wins. An item that
    // opens a popup is not matched by its own id, only searched.
    for (MenuItem& item : m->items) {
        if (!item.popup && !item.separator && item.id == id)
            return &item;
        if (item.popup) {
            if (MenuItem* found = FindItem(MenuOf(item.popup), id))
                return found;
        }
    }
    return nullptr;
}

// The popup that holds the item with a command itself.
MenuObject* PopupHolding(MenuObject* m, UINT id) REQUIRES(StateLock()) {
    if (!m)
        return nullptr;
    // Walks in the same order as FindItem, so for a duplicate command both settle on the same
    // item. Callers need the holder to reach the item's neighbours.
    for (MenuItem& item : m->items) {
        if (!item.popup && !item.separator && item.id == id)
            return m;
        if (item.popup) {
            if (MenuObject* found = PopupHolding(MenuOf(item.popup), id))
                return found;
        }
    }
    return nullptr;
}

// The place of the command in the popup, -1 when it is not there.
int PlaceOf(const MenuObject& popup, UINT id) {
    for (size_t i = 0; i < popup.items.size(); ++i) {
        const MenuItem& item = popup.items[i];
        if (!item.popup && !item.separator && item.id == id)
            return (int)i;
    }
    return -1;
}

// Either bit makes an item impossible to choose. MF_CHECKED is left out, so enabling or graying an
// item keeps its mark.
const UINT kStateBits = MF_GRAYED | MF_DISABLED;

// Shows a radio item's mark on its action, in its group's action group, so
// that the style draws it as one of a set (UI thread).
void ShowRadioMark(HMENU popup, QMenu* qmenu, UINT group, bool checked, QAction* action) {
    if (!group || !action || !qmenu)
        return;
    // The group is a child of the QMenu, so this pointer turns null when the QMenu is deleted, and
    // the next call makes a new group under the same key.
    QPointer<QActionGroup>& shown = TheMenus().radioGroups[{popup, group}];
    if (!shown) {
        shown = new QActionGroup(qmenu);
        shown->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    }
    action->setCheckable(true);
    if (action->actionGroup() != shown)
        shown->addAction(action);
    action->setChecked(checked);
}

} // namespace

HMENU LoadMenuFromResource(WORD id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_MENU);
    auto* t = static_cast<const MENUTEMPLATEW*>(LoadResource(nullptr, found));
    // Without a template nothing is registered and the caller gets a null handle, which the other
    // functions here treat as a missing menu.
    return t ? NewMenu(t->items, t->itemCount) : nullptr;
}

void DestroyMenuTree(HMENU menu) {
    MenuObject* m;
    {
        MutexLock guard(StateLock());
        m = MenuOf(menu);
        if (!m)
            return;
        // Taken out of the table before anything is freed, so a lookup by handle misses from here
        // on; a second call with the same handle returns above.
        TheMenus().byHandle.erase(reinterpret_cast<uintptr_t>(menu));
    }
    // Keys carry the handle of the popup holding the items, so each level of the recursion drops
    // its own entries. The groups themselves go with their QMenu.
    for (auto it = TheMenus().radioGroups.begin(); it != TheMenus().radioGroups.end();)
        it = it->first.first == menu ? TheMenus().radioGroups.erase(it) : std::next(it);
    for (MenuItem& item : m->items) {
        if (item.popup)
            DestroyMenuTree(item.popup);
    }
    // Each QMenu is deleted separately, because QMenuOf makes them all children of the device
    // screen, not of their parent menu. Deletion waits for the event loop, as the call may come
    // from inside one of the menu's own signals.
    if (m->qmenu)
        m->qmenu->deleteLater();
    delete m;
}

HMENU SubMenuOf(HMENU menu, int index) {
    MutexLock guard(StateLock());
    MenuObject* m = MenuOf(menu);
    if (!m || index < 0 || index >= (int)m->items.size())
        return nullptr;
    // Also null when the item exists but opens no popup.
    return m->items[index].popup;
}

void SetMenuOwner(HMENU menu, HWND owner) {
    // Popups are gathered under the lock and visited after it is released, since the recursive
    // call takes the lock itself. Each popup needs its own owner: a chosen action reads it from
    // the menu that directly holds the item.
    std::vector<HMENU> popups;
    {
        MutexLock guard(StateLock());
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

// Builds the whole tree below the menu, popups first as they are met, and records each action in
// its item. Later calls return the same QMenu until it is deleted. It takes StateLock itself, so
// callers must not hold it.
QMenu* QMenuOf(HMENU menu) {
    MenuObject* m;
    {
        MutexLock guard(StateLock());
        m = MenuOf(menu);
    }
    if (!m)
        return nullptr;
    if (m->qmenu)
        return m->qmenu;
    auto* qmenu = new QMenu(DeviceScreen::Instance());
    m->qmenu = qmenu;
    for (MenuItem& item : m->items) {
        if (item.separator) {
            qmenu->addSeparator();
            continue;
        }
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
        ShowRadioMark(menu, qmenu, item.radioGroup, item.state & MF_CHECKED, action);
        item.action = action;
        UINT id = item.id;
        // Captures the handle and the command, not pointers into the MenuObject: if the menu was
        // destroyed before the action fires, the lookup fails and nothing is posted.
        QObject::connect(action, &QAction::triggered, qmenu, [menu, id] {
            HWND owner;
            {
                MutexLock guard(StateLock());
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

int MenuItemStateLocked(HMENU menu, UINT id) {
    MenuItem* item = FindItem(MenuOf(menu), id);
    // 0 means the item can be chosen; the mark is masked off, so a checked, enabled item also
    // gives 0.
    return item ? (int)(item->state & kStateBits) : -1;
}

bool MenuItemTextOf(HMENU menu, UINT id, std::wstring* text) {
    MutexLock guard(StateLock());
    MenuItem* item = FindItem(MenuOf(menu), id);
    // The caller's string is left untouched when the command is not found.
    if (!item)
        return false;
    *text = item->text;
    return true;
}

bool TriggerMenuItemOnUi(HMENU menu, UINT id) {
    PaintPendingNow(); // the action shows the state the mirror holds
    QPointer<QAction> action;
    {
        MutexLock guard(StateLock());
        MenuItem* item = FindItem(MenuOf(menu), id);
        if (!item || (item->state & kStateBits))
            return false;
        action = item->action;
    }
    // Items have no action until their QMenu is built, so a menu not opened yet is built here and
    // the item looked up again.
    if (!action) {
        QMenuOf(menu); // build the actions
        MutexLock guard(StateLock());
        MenuItem* item = FindItem(MenuOf(menu), id);
        action = item ? item->action : nullptr;
    }
    if (!action || !action->isEnabled())
        return false;
    // Runs with the lock released, because the slot connected in QMenuOf takes StateLock to find
    // the owner.
    action->trigger();
    return true;
}

// Returns the earlier gray and disabled bits, or -1 for an unknown command. Enabling a grayed item
// gives MF_GRAYED back and clears it in the mirror; repeating the call gives 0 and records no
// change.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    UINT wanted = flags & kStateBits;
    // Only what is shown changes: the mirror takes it now, the action is painted later.
    DisplayUpdate update;
    MutexLock guard(StateLock());
    MenuItem* item = FindItem(MenuOf(menu), id);
    if (!item)
        return -1;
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

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    if (flags != MF_BYCOMMAND)
        return FALSE;
    // Declared before the guard, so it is destroyed after the lock has been released.
    DisplayUpdate update;
    MutexLock guard(StateLock());
    MenuObject* popup = PopupHolding(MenuOf(menu), first);
    if (!popup)
        return FALSE;
    // Places of 10, 11 and 12 in a popup of those commands are 0, 1 and 2. The first command is
    // known to be there, so a missing last or check, at -1, fails the test below just as a wrong
    // order does.
    const int from = PlaceOf(*popup, first), to = PlaceOf(*popup, last),
              checked = PlaceOf(*popup, check);
    if (to < from || checked < from || checked > to)
        return FALSE;
    bool changed = false;
    for (int i = from; i <= to; ++i) {
        MenuItem& item = popup->items[(size_t)i];
        if (item.separator || item.popup)
            continue;
        const UINT mark = i == checked ? MF_CHECKED : MF_UNCHECKED;
        // Compared before the two writes below. Joining another group counts as a change even if
        // the mark stays, since the action must then move to that group.
        changed = changed || item.radioGroup != first || (item.state & MF_CHECKED) != mark;
        item.radioGroup = first;
        item.state = (item.state & ~MF_CHECKED) | mark;
    }
    // One change names the group: its paint shows every item of it.
    if (changed) {
        update.change.kind = 'm';
        update.change.menu = menu;
        update.change.id = (int)check;
        update.change.value = (int)popup->items[(size_t)checked].state;
    }
    return TRUE;
}

void PaintMenuItemState(HMENU menu, UINT id) {
    struct Shown {
        QPointer<QAction> action;
        UINT state;
        UINT group;
    };
    // Copies taken under the lock; the Qt calls below run without it, and the QPointers show if an
    // action has gone meanwhile.
    std::vector<Shown> shown;
    HMENU popupHandle = nullptr;
    QPointer<QMenu> qmenu;
    {
        MutexLock guard(StateLock());
        MenuObject* popup = PopupHolding(MenuOf(menu), id);
        MenuItem* item = FindItem(MenuOf(menu), id);
        if (!popup || !item)
            return; // the menu went away since the call
        popupHandle = popup->handle;
        qmenu = popup->qmenu;
        for (const MenuItem& other : popup->items) {
            // Group 0 means no radio group; without the first test, all plain items would count as
            // one group.
            bool sameGroup = item->radioGroup && other.radioGroup == item->radioGroup;
            if (&other == item || sameGroup)
                shown.push_back({other.action, other.state, other.radioGroup});
        }
    }
    for (const Shown& s : shown) {
        // No action means the QMenu is not built yet; QMenuOf will read the state from the item
        // when it is.
        if (!s.action)
            continue;
        s.action->setEnabled(!(s.state & kStateBits));
        ShowRadioMark(popupHandle, qmenu, s.group, s.state & MF_CHECKED, s.action);
    }
}

namespace {
// Display updates paint the items' states through this, set before main.
[[maybe_unused]] const bool s_paintsMenuItems = (SetMenuItemPainter(&PaintMenuItemState), true);
} // namespace

QAction* MenuItemAction(HMENU menu, UINT id) {
    // Called before the guard because it takes the lock itself; only its effect of filling in the
    // items' actions matters here.
    QMenuOf(menu);
    MutexLock guard(StateLock());
    MenuItem* item = FindItem(MenuOf(menu), id);
    return item ? item->action.data() : nullptr;
}
