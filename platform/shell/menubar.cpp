// SPDX-License-Identifier: MIT
// Soft-key bars: SHCreateMenuBar, SHFindMenuBar and the bar's messages.
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "platform/gdi/resources.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/menu.h"
#include "platform/shell/internal/menubar.h"
#include "platform/shell/internal/setup_seam.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// The device's structure sizes, which callers may pass as well as ours.
const DWORD kDeviceMenuBarInfoSize = 36;
const UINT kDeviceButtonInfoSize = 32;
// These two are bits of dwMask with which a caller of TB_GETBUTTONINFOW asks for a key's state and
// style.
const DWORD kTbifState = 0x04;
const DWORD kTbifStyle = 0x08;

// Draws a small keyboard in the palette's button text colour, scaled to the height, which is
// raised to at least 12. A height of 20 gives a 30 by 20 pixmap with a 28 by 14 body.
QIcon KeyboardIcon(const QPalette& palette, int height) {
    int h = std::max(12, height);
    QPixmap pixmap(h * 3 / 2, h);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette.color(QPalette::ButtonText);
    p.setPen(QPen(ink, 1.2));
    QRectF body(1, h * 0.15, pixmap.width() - 2, h * 0.7);
    p.drawRoundedRect(body, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The body is split into eight columns; the six keys of a row take columns 1 to 6, leaving one
    // free at each side. A 28 wide body gives a step of 3.5 and keys 2.1 wide.
    double key = body.width() / 8;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 6; ++i)
            p.drawRect(QRectF(body.left() + key * (1 + i),
                              body.top() + body.height() * (0.2 + 0.25 * row), key * 0.6,
                              body.height() * 0.15));
    }
    p.drawRect(QRectF(body.left() + key * 2, body.top() + body.height() * 0.72, key * 4,
                      body.height() * 0.12));
    return QIcon(pixmap);
}

} // namespace

// Builds the row of buttons inside the screen's bar slot, with the input panel button after the
// first key unless the flags hide it. Takes over the menu, which the destructor destroys.
MenuBarWindow::MenuBarWindow(HWND dialog, DWORD flags, HMENU menu, std::vector<Key> keys)
    : WindowObject(L"menu_worker", nullptr, 0, WS_VISIBLE, 0), dialog_(dialog), flags_(flags),
      menu_(menu), keys_(std::move(keys)) {
    DeviceScreen* screen = DeviceScreen::Instance();
    auto* bar = new QWidget(screen->barSlot());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    int width = screen->width();
    for (size_t i = 0; i < keys_.size(); ++i) {
        Key& key = keys_[i];
        auto* button = new QToolButton(bar);
        button->setText(QString::fromStdWString(key.text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(key.state & TBSTATE_ENABLED);
        // At least a quarter of the screen: 60 on a screen 240 wide, so a short label still gives
        // a wide target.
        button->setMinimumWidth(width / 4);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        key.button = button;
        // The click handler keeps the handle and index instead of this, and looks the bar up
        // again, so a click arriving after the bar is gone does nothing.
        HWND self = handle();
        int index = (int)i;
        QObject::connect(button, &QToolButton::clicked, button, [self, index] {
            if (MenuBarWindow* b = MenuBarWindow::FromHandle(self))
                b->pressKey(index);
        });
        // With two keys the row becomes key, stretch, panel button, stretch, key, which puts the
        // keys at the edges. A single key gets a stretch before it and, when the panel button is
        // hidden, another after the loop, which centres it.
        if (i > 0 || keys_.size() == 1)
            row->addStretch(1);
        row->addWidget(button);
        if (i == 0 && !(flags_ & SHCMBF_HIDESIPBUTTON)) {
            row->addStretch(1);
            auto* sip = new QToolButton(bar);
            sip->setObjectName(QStringLiteral("inputPanelButton"));
            sip->setAutoRaise(true);
            sip->setFocusPolicy(Qt::NoFocus);
            sip->setIcon(KeyboardIcon(bar->palette(), bar->fontMetrics().height()));
            sip->setIconSize(
                QSize(bar->fontMetrics().height() * 3 / 2, bar->fontMetrics().height()));
            sip->setToolTip(QStringLiteral("Input panel"));
            sip->setAccessibleName(sip->toolTip());
            QObject::connect(sip, &QToolButton::clicked, sip, [] {
                DeviceScreen* s = DeviceScreen::Instance();
                s->setInputPanelRaised(!s->inputPanelRaised());
            });
            row->addWidget(sip);
        }
    }
    if (keys_.size() == 1 && (flags_ & SHCMBF_HIDESIPBUTTON))
        row->addStretch(1);
    screen->barSlot()->layout()->addWidget(bar);
    bar->hide();
    setWidget(bar);
    // Makes popup items report to the same dialog as plain keys. A bar without a menu passes null,
    // which SetMenuOwner ignores.
    SetMenuOwner(menu_, dialog_);
}

MenuBarWindow::~MenuBarWindow() {
    // The keys' popups belong to this menu's tree and are destroyed with it, so they must not be
    // destroyed one by one.
    if (menu_)
        DestroyMenuTree(menu_);
}

MenuBarWindow* MenuBarWindow::FromHandle(HWND window) {
    // The cast gives null for a window of another kind as well as for a null pointer.
    return dynamic_cast<MenuBarWindow*>(WindowOnUiThread(window));
}

bool MenuBarWindow::pressKey(int index) {
    return press(index, false);
}

// Escape is the device's Back key: IDCANCEL for the dialog, unless the dialog
// took the key over, and then only (or also) WM_HOTKEY.
void MenuBarWindow::takeBackKey() {
    // The dialog may end and take the bar with it: nothing of it is used
    // after the first message.
    const HWND dialog = dialog_;
    const UINT flags = backKeyFlags_;
    // The two flags act independently: with none set only IDCANCEL goes out, with SHMBOF_NOTIFY
    // alone WM_HOTKEY and then IDCANCEL, with both only WM_HOTKEY, and with SHMBOF_NODEFAULT alone
    // nothing.
    const bool cancel = !(flags & SHMBOF_NODEFAULT);
    if (flags & SHMBOF_NOTIFY)
        SendMessageW(dialog, WM_HOTKEY, VK_TBACK, MAKELPARAM(0, VK_TBACK));
    // SendMessageW returns after the dialog has handled WM_HOTKEY, and the handler may have closed
    // it, so the window is looked up again first.
    if (cancel && WindowOnUiThread(dialog))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
}

bool MenuBarWindow::press(int index, bool byKeyboard) {
    // Rejects an index outside the keys; a disabled key is refused below in the same way, with
    // nothing sent.
    if (index < 0 || index >= (int)keys_.size())
        return false;
    const Key& key = keys_[index];
    if (!(key.state & TBSTATE_ENABLED))
        return false;
    // Both conditions are needed: a drop-down key whose popup was not found falls through and
    // sends its command like a plain key.
    if ((key.style & TBSTYLE_DROPDOWN) && key.popup)
        openPopup(key, byKeyboard);
    else
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(key.command, 0), 0);
    return true;
}

// The key must be the element of keys_ itself, not a copy, because the side of the screen is
// decided by comparing its address with the last key's.
void MenuBarWindow::openPopup(const Key& key, bool byKeyboard) {
    QMenu* menu = QMenuOf(key.popup);
    if (!menu || !key.button)
        return;
    // Screen readers name the popup after its key.
    menu->setTitle(QString::fromStdWString(key.text));
    menu->setAccessibleName(menu->title());
    DeviceScreen* screen = DeviceScreen::Instance();
    QSize size = menu->sizeHint();
    QAbstractButton* button = key.button;
    // The popup opens upward from the bar, on the key's side of the screen.
    bool rightSide = &key == &keys_.back() && keys_.size() > 1;
    QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));
    // The right key lines up right edges: a button at 180, 60 wide, with a menu 100 wide gives x =
    // 140. The other case lines up left edges.
    int x = rightSide ? buttonTopLeft.x() + button->width() - size.width() : buttonTopLeft.x();
    int left = screen->mapToGlobal(QPoint(0, 0)).x();
    // Keeps the menu within the screen's width. For a menu wider than the screen the upper bound
    // would fall below the left edge, which std::clamp does not allow; the inner max lifts it, so
    // the menu starts at the left edge.
    x = std::clamp(x, left, std::max(left, left + screen->width() - size.width()));
    // The menu's bottom edge meets the top of the bar: a bar at 290 and a menu 80 high give y =
    // 210.
    int y = screen->barSlot()->mapToGlobal(QPoint(0, 0)).y() - size.height();
    // Opened by a key, the popup starts on its first item that can be chosen,
    // so that Enter chooses it and the arrows move on from there.
    QAction* first = nullptr;
    if (byKeyboard) {
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && !action->isSeparator() && action->isVisible()) {
                first = action;
                break;
            }
        }
    }
    menu->popup(QPoint(x, y), first);
    // After a tap this is null and no item starts out highlighted.
    if (first)
        menu->setActiveAction(first);
}

// True means the message was answered and the result set; for any other message the result is left
// alone and false is returned.
bool MenuBarWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case TB_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
        *result = -1;
        // Both structure sizes are accepted; a null pointer or another size is answered with -1,
        // as is a command no key has.
        if (!info ||
            (info->cbSize != sizeof(TBBUTTONINFOW) && info->cbSize != kDeviceButtonInfoSize))
            return true;
        for (size_t i = 0; i < keys_.size(); ++i) {
            const Key& key = keys_[i];
            if (key.command != (int)wParam)
                continue;
            // Only the fields asked for in dwMask are written; the rest of the caller's structure
            // stays as it was. The answer is the key's index, not its command.
            if (info->dwMask & TBIF_COMMAND)
                info->idCommand = key.command;
            if (info->dwMask & TBIF_LPARAM)
                info->lParam = reinterpret_cast<LPARAM>(key.popup);
            if (info->dwMask & kTbifState)
                info->fsState = key.state;
            if (info->dwMask & kTbifStyle)
                info->fsStyle = key.style;
            if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
                // One place is kept for the terminator: with room for 5, "Cancel" becomes "Canc".
                // The test above for a positive count keeps the subtraction from going below zero.
                size_t n = std::min(key.text.size(), (size_t)info->cchText - 1);
                key.text.copy(info->pszText, n);
                info->pszText[n] = L'\0';
            }
            *result = (LRESULT)i;
            return true;
        }
        return true;
    }
    case kBarBackKeyMessage:
        takeBackKey();
        *result = TRUE;
        return true;
    // A nonzero wParam presses the first key, zero the last; with one key both press it. The popup
    // opens as from the keyboard, with an item already active.
    case kBarEdgeKeyMessage:
        *result = !keys_.empty() && press(wParam ? 0 : (int)keys_.size() - 1, true);
        return true;
    case SHCMBM_OVERRIDEKEY: {
        *result = FALSE;
        if (wParam != VK_TBACK)
            return true;
        // The low word says which flags to change and the high word gives their new values; flags
        // outside the mask keep theirs. Flags 2 with mask 3 and values 1 become 1.
        UINT mask = LOWORD(lParam), values = HIWORD(lParam);
        backKeyFlags_ = (backKeyFlags_ & ~mask) | (values & mask);
        *result = TRUE;
        return true;
    }
    }
    return false;
}

// Reads the key rows on the UI thread, builds the bar, attaches it to the dialog and returns its
// handle in hwndMB. A refused call returns FALSE and leaves hwndMB unchanged.
BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || (info->cbSize != sizeof(SHMENUBARINFO) && info->cbSize != kDeviceMenuBarInfoSize))
        return FALSE;
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        DialogWindow* dialog = DialogWindow::FromHandle(info->hwndParent);
        if (!dialog || !ShellCanSetUp(ShellSetUp::MenuBar))
            return FALSE;
        std::vector<MenuBarWindow::Key> keys;
        HMENU menu = nullptr;
        // An empty bar needs no resource: it is made with no keys and no menu.
        if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
            HRSRC found =
                FindResourceW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId), RT_SHMENUBAR);
            auto* words = static_cast<const short*>(LoadResource(info->hInstRes, found));
            DWORD size = SizeofResource(info->hInstRes, found);
            // The resource opens with two shorts, the menu's id and the number of keys, so fewer
            // than 4 bytes cannot hold even that.
            if (!words || size < 4)
                return FALSE;
            int count = words[1];
            // Each key takes 7 shorts after the 2 of the header: 2 keys need 16 shorts, 32 bytes.
            // A negative count is refused first, before the cast could turn it into a huge size.
            if (count < 0 || size < (DWORD)(2 + 7 * count) * sizeof(short))
                return FALSE;
            for (int i = 0; i < count; ++i) {
                const short* row = words + 2 + 7 * i;
                MenuBarWindow::Key key;
                // Through WORD, so that an id above 32767 is not sign-extended: 40000 is stored as
                // a negative short and would stay negative as an int.
                key.command = (WORD)row[1];
                key.state = (BYTE)row[2];
                key.style = (BYTE)row[3];
                WCHAR text[64];
                LoadStringW(info->hInstRes, (WORD)row[4], text, 64);
                key.text = text;
                if (row[6] != NOMENU) {
                    // Loaded once, at the first key that has a popup, and shared by the later
                    // ones. If it cannot be loaded, SubMenuOf gives null and the key has no popup.
                    if (!menu)
                        menu = LoadMenuFromResource((WORD)words[0]);
                    key.popup = SubMenuOf(menu, row[6]);
                }
                keys.push_back(key);
            }
        }
        auto* bar = new MenuBarWindow(info->hwndParent, info->dwFlags, menu, std::move(keys));
        dialog->setMenuBar(bar->handle());
        info->hwndMB = bar->handle();
        DeviceScreen::Instance()->refresh();
        return TRUE;
    });
}

HWND SHFindMenuBar(HWND window) {
    return CallOnUiThread<HWND>([&]() -> HWND {
        DialogWindow* dialog = DialogWindow::FromHandle(window);
        // Null both for a window that is no dialog and for a dialog that reports no bar.
        return dialog ? dialog->menuBar() : nullptr;
    });
}
