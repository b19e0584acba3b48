// SPDX-License-Identifier: MIT
// The test hooks of platform/testing/window/ui_testing.h.
#include <QAbstractButton>
#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "platform/controls/internal/treeview.h"
#include "platform/gdi/internal/module.h"
#include "platform/gdi/resources.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/input_panel.h"
#include "platform/shell/internal/menu.h"
#include "platform/shell/internal/menubar.h"
#include "platform/testing/window/ui_testing.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/display_updates.h"
#include "platform/window/internal/message_boxes.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// Lets a test look at and drive the user interface from its own thread. Calls that touch widgets
// hand a lambda to the UI thread and bring back plain values, so no widget pointer leaves it. The
// screen, control, menu or box is looked up afresh in the call, and a missing one gives false, -1
// or an empty value, or the call does nothing. Several reads run the pending paints first, so that
// they see what the program last asked to show. Actions often only start something, and WaitUntil
// is there to poll for the outcome.
uitest::Rect RectOf(const QRect& r) {
    return uitest::Rect{r.x(), r.y(), r.width(), r.height()};
}

// For the UI thread only; the callers use it inside their lambdas. The result is null when the
// handle leads to no window, so test it before use.
QWidget* WidgetOf(HWND window) {
    WindowObject* w = WindowOnUiThread(window);
    return w ? w->widget() : nullptr;
}

// Goes from the screen to its active dialog to that dialog's menu bar, so the soft key calls reach
// the bar of the active dialog and not those of dialogs beneath it. Null without a screen or an
// active dialog. For the UI thread only.
MenuBarWindow* ActiveBar() {
    DeviceScreen* screen = DeviceScreen::Existing();
    DialogWindow* top = screen ? screen->activeDialog() : nullptr;
    return top ? MenuBarWindow::FromHandle(top->menuBar()) : nullptr;
}

QString FromWide(const wchar_t* text) {
    return QString::fromWCharArray(text ? text : L"");
}

} // namespace

namespace uitest {

HINSTANCE ProgramInstance() {
    return ThisModuleInstance();
}

// Tests the condition before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. With 10 ms and a quick condition the tries fall near 0, 3, 6, 9
// and 12 ms, and the one at 12 gives up. Call it off the UI thread: sleeping there would hold up
// the work being waited for.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
}

HWND ActiveDialog() {
    return CallOnUiThread<HWND>([]() -> HWND {
        DeviceScreen* screen = DeviceScreen::Existing();
        DialogWindow* top = screen ? screen->activeDialog() : nullptr;
        return top ? top->handle() : nullptr;
    });
}

std::vector<HWND> OpenDialogs() {
    return CallOnUiThread<std::vector<HWND>>([] {
        std::vector<HWND> all;
        if (DeviceScreen* screen = DeviceScreen::Existing()) {
            for (DialogWindow* d : screen->dialogs())
                all.push_back(d->handle());
        }
        return all;
    });
}

// Polls until the active dialog has this exact title and the screen is active. A null title
// accepts whichever dialog is active; a null result means that the time ran out. A dialog with the
// right title beneath another one is not found until it becomes the active one.
HWND WaitForDialog(const wchar_t* title, int timeoutMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            HWND top = ActiveDialog();
            if (!top)
                return false;
            WCHAR text[256];
            GetWindowTextW(top, text, 256);
            if (title && std::wstring(text) != title)
                return false;
            // Shown is not enough: keys and focus work once the screen is active.
            if (!ScreenActive())
                return false;
            found = top;
            return true;
        },
        timeoutMs);
    return found;
}

// Posts and does not send, so it returns before the dialog has handled the command; true means
// only that the message was queued. The id goes in the low word and the code in the high one: id 5
// with code 1 gives 0x10005. The last argument is 0, so the handler gets no control handle.
bool PostCommand(HWND dialog, int id, int code) {
    return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0) != FALSE;
}

// Sends the press and the release straight to a Qt widget, without the window system. True means
// that there was a screen to send to, not that the key had an effect.
bool PressKey(int virtualKey) {
    return CallOnUiThread<bool>([&] {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen)
            return false;
        // An open popup comes before the focus widget, because a menu takes the keys while it is
        // open.
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        // Focus in another window, such as a message box, does not count, and the key goes to the
        // screen; PressMessageBoxKey is the way to reach a box. A popup is a window of its own, so
        // it is exempt from this test.
        if (!target || (target->window() != screen && !QApplication::activePopupWidget()))
            target = screen;
        int key;
        switch (virtualKey) {
        case VK_RETURN:
            key = Qt::Key_Return;
            break;
        case VK_ESCAPE:
            key = Qt::Key_Escape;
            break;
        case kKeyTab:
            key = Qt::Key_Tab;
            break;
        case kKeySpace:
            key = Qt::Key_Space;
            break;
        case kKeyUp:
            key = Qt::Key_Up;
            break;
        case kKeyDown:
            key = Qt::Key_Down;
            break;
        case kKeyF1:
            key = Qt::Key_F1;
            break;
        case kKeyF2:
            key = Qt::Key_F2;
            break;
        default:
            // Other codes pass unchanged, which fits letters and digits: the virtual key of A and
            // Qt::Key_A are both 0x41.
            key = virtualKey;
        }
        // The event carries no text, so a letter sent this way acts as a key but types nothing
        // into a Qt edit field.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        return true;
    });
}

// True means that there was a screen to ask, not that it closed: close() gives false when the
// close event is refused, and that result is dropped here.
bool RequestClose() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen)
            return false;
        screen->close();
        return true;
    });
}

// Clears what may lie on top before what is under it: message boxes, then popups, then the dialogs
// from the last in the screen's list to the first. Boxes end with result 0 and dialogs with -1.
void EndAllDialogs() {
    RunOnUiThread([] {
        for (const OpenMessageBox& box : OpenMessageBoxList()) {
            if (box.box)
                box.box->done(0);
        }
        // Asks for the active popup again after each close, since closing a submenu leaves its
        // parent menu as the active one. The loop ends when no popup is left.
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
        if (DeviceScreen* screen = DeviceScreen::Existing()) {
            // Walks a copy, so the loop stays valid if ending a dialog changes the screen's own
            // list.
            std::vector<DialogWindow*> dialogs = screen->dialogs();
            for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
                (*it)->endModal(-1);
        }
    });
}

// Reads Qt's "text" property by name, so labels, buttons and line edits all work without a cast. A
// widget without that property gives the same empty string as a missing one.
std::wstring WidgetText(HWND control) {
    return CallOnUiThread<std::wstring>([&]() -> std::wstring {
        PaintPendingNow();
        QWidget* w = WidgetOf(control);
        if (!w)
            return L"";
        QVariant text = w->property("text");
        return text.isValid() ? text.toString().toStdWString() : L"";
    });
}

// Uses the "cursorPosition" property that a line edit has. The result is -1 for a missing control
// or one without the property, because 0 is a real position, before the first character.
int EditCursorPosition(HWND control) {
    return CallOnUiThread<int>([&]() -> int {
        PaintPendingNow();
        QWidget* w = WidgetOf(control);
        QVariant position = w ? w->property("cursorPosition") : QVariant();
        return position.isValid() ? position.toInt() : -1;
    });
}

// Qt reports a widget as disabled while a parent of it is disabled, so this can be false for a
// control that was not itself switched off.
bool WidgetEnabled(HWND control) {
    return CallOnUiThread<bool>([&] {
        PaintPendingNow();
        QWidget* w = WidgetOf(control);
        return w && w->isEnabled();
    });
}

// The position is relative to the parent widget, not to the desktop. An all-zero Rect means that
// the handle has no widget.
Rect ControlRect(HWND control) {
    return CallOnUiThread<Rect>([&] {
        QWidget* w = WidgetOf(control);
        return w ? RectOf(w->geometry()) : Rect{};
    });
}

Rect DialogRect(HWND dialog) {
    return ControlRect(dialog);
}

// The two units travel in the width and height of a Rect whose x and y stay 0: units of 6 by 13
// come back as {0, 0, 6, 13}.
Rect DialogBaseUnits(HWND dialog) {
    return CallOnUiThread<Rect>([&] {
        DialogWindow* d = DialogWindow::FromHandle(dialog);
        return d ? Rect{0, 0, d->baseUnits().width(), d->baseUnits().height()} : Rect{};
    });
}

// Compares with the control's own widget, so focus on a child inside the control gives false.
bool HasFocus(HWND control) {
    return CallOnUiThread<bool>([&] {
        QWidget* w = WidgetOf(control);
        return w && QApplication::focusWidget() == w;
    });
}

namespace {

// Adds the item and then, only if it is expanded, its children, depth first. When A is expanded
// and holds B and C, and B is collapsed over D, the result is A, B, C.
void AddShownItems(QTreeWidget* tree, QTreeWidgetItem* item, std::vector<TreeItemLook>& looks) {
    TreeItemLook look;
    look.text = item->text(0).toStdWString();
    QVariant picture = item->data(0, TREE_SHOWN_IMAGE_ROLE);
    // -1 stands for an item with no picture stored under the role, since 0 can be a picture's
    // index.
    look.picture = picture.isValid() ? picture.toInt() : -1;
    look.highlighted = item->isSelected();
    // The current item and the selected ones are separate in Qt, so an item can have the focus
    // frame without the highlight, or the reverse.
    look.focusFrame = tree->currentItem() == item;
    looks.push_back(look);
    if (item->isExpanded()) {
        for (int i = 0; i < item->childCount(); ++i)
            AddShownItems(tree, item->child(i), looks);
    }
}

} // namespace

// A handle that is not a QTreeWidget fails the cast and gives an empty list, the same as a tree
// without items.
std::vector<TreeItemLook> TreeItemLooks(HWND tree) {
    return CallOnUiThread<std::vector<TreeItemLook>>([&] {
        std::vector<TreeItemLook> looks;
        if (auto* widget = qobject_cast<QTreeWidget*>(WidgetOf(tree))) {
            for (int i = 0; i < widget->topLevelItemCount(); ++i)
                AddShownItems(widget, widget->topLevelItem(i), looks);
        }
        return looks;
    });
}

// Gives the pixels row by row from the top left, so pixel (x, y) is at y * width + x: in a picture
// 100 wide, (3, 2) is at 203. Both size pointers must be valid, and they are left untouched when
// the control is missing.
std::vector<unsigned> ControlPixels(HWND control, int* width, int* height) {
    return CallOnUiThread<std::vector<unsigned>>([&] {
        PaintPendingNow();
        std::vector<unsigned> pixels;
        QWidget* w = WidgetOf(control);
        if (!w)
            return pixels;
        // grab() renders the widget itself, so windows lying over it do not show. The conversion
        // makes each pixel one 32-bit value, 0xAARRGGBB, whatever format the picture had. The size
        // is in device pixels, which a scaled display makes larger than the widget's own.
        QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        *width = image.width();
        *height = image.height();
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<const unsigned*>(image.constScanLine(y));
            pixels.insert(pixels.end(), row, row + image.width());
        }
        return pixels;
    });
}

namespace {

AccessibleNode NodeOf(QAccessibleInterface* iface, int depth) {
    AccessibleNode node;
    node.depth = depth;
    node.role = iface->role();
    node.name = iface->text(QAccessible::Name).toStdWString();
    // Prefers the numeric value interface, which controls such as sliders offer, and falls back to
    // the value text.
    if (QAccessibleValueInterface* value = iface->valueInterface())
        node.value = value->currentValue().toString().toStdWString();
    else
        node.value = iface->text(QAccessible::Value).toStdWString();
    QAccessible::State state = iface->state();
    node.enabled = !state.disabled;
    node.focused = state.focused;
    node.editable = state.editable;
    node.readOnly = state.readOnly;
    return node;
}

// Lists a node before its children, so the order together with the depths is enough to rebuild the
// tree. An invalid node drops everything below it. Depths 0 to 32 are listed and deeper ones cut,
// which also bounds the recursion.
void Walk(QAccessibleInterface* iface, int depth, std::vector<AccessibleNode>* out) {
    if (!iface || !iface->isValid() || depth > 32)
        return;
    out->push_back(NodeOf(iface, depth));
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), depth + 1, out);
}

} // namespace

std::vector<AccessibleNode> AccessibleTree() {
    return CallOnUiThread<std::vector<AccessibleNode>>([] {
        PaintPendingNow();
        std::vector<AccessibleNode> nodes;
        if (DeviceScreen* screen = DeviceScreen::Existing())
            Walk(QAccessible::queryAccessibleInterface(screen), 0, &nodes);
        return nodes;
    });
}

// Gives the control's own node at depth 0, without its children. A default node means that the
// control or its accessible interface is missing.
AccessibleNode AccessibleOf(HWND control) {
    return CallOnUiThread<AccessibleNode>([&] {
        PaintPendingNow();
        QWidget* w = WidgetOf(control);
        QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return iface ? NodeOf(iface, 0) : AccessibleNode{};
    });
}

// Sets the text as an assistive tool would, through the accessible interface and not the widget.
// It reports nothing, so read the value back to see whether it took effect.
void AccessibleSetValue(HWND control, const std::wstring& value) {
    RunOnUiThread([&] {
        QWidget* w = WidgetOf(control);
        QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        if (!iface)
            return;
        QString text = QString::fromStdWString(value);
        if (QAccessibleEditableTextInterface* editable = iface->editableTextInterface()) {
            QAccessibleTextInterface* shown = iface->textInterface();
            // Replaces the whole text: with "abc" shown, the range is 0 to 3. Without a text
            // interface the length is unknown and the new text goes in at the start.
            editable->replaceText(0, shown ? shown->characterCount() : 0, text);
        } else {
            iface->setText(QAccessible::Value, text);
        }
    });
}

bool AccessiblePress(HWND control) {
    return CallOnUiThread<bool>([&] {
        QWidget* w = WidgetOf(control);
        QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
        // doAction returns nothing, so the offered actions are checked first; otherwise the caller
        // could not tell a control that cannot be pressed.
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    });
}

// A missing item gives -1 because MF_ENABLED is itself 0.
int MenuItemState(HMENU menu, UINT id) {
    return CallOnUiThread<int>([&] {
        PaintPendingNow();
        QAction* action = MenuItemAction(menu, id);
        if (!action)
            return -1;
        return action->isEnabled() ? (int)MF_ENABLED : (int)MF_GRAYED;
    });
}

// The result is 1, 0, or -1 for a missing item, and in the last case radio is not written. Radio
// tells whether the item is checkable within an exclusive group, so it can be true for an
// unchecked item.
int MenuItemChecked(HMENU menu, UINT id, bool* radio) {
    return CallOnUiThread<int>([&] {
        PaintPendingNow();
        QAction* action = MenuItemAction(menu, id);
        if (!action)
            return -1;
        if (radio)
            *radio = action->isCheckable() && action->actionGroup() &&
                     action->actionGroup()->isExclusive();
        return action->isChecked() ? 1 : 0;
    });
}

// A separator gives an empty string and is not skipped, so an index in the result matches the
// position in the menu.
std::vector<std::wstring> MenuItemTexts(HMENU menu) {
    return CallOnUiThread<std::vector<std::wstring>>([&] {
        std::vector<std::wstring> texts;
        if (QMenu* shown = QMenuOf(menu)) {
            for (QAction* a : shown->actions())
                texts.push_back(a->isSeparator() ? L"" : a->text().toStdWString());
        }
        return texts;
    });
}

bool TriggerMenuItem(HMENU menu, UINT id) {
    return CallOnUiThread<bool>([&] { return TriggerMenuItemOnUi(menu, id); });
}

// The label comes from the key's button where it has one, otherwise from the text kept with the
// key. The order is that of the bar's keys, so an index here is the one PressSoftKey takes.
std::vector<std::wstring> SoftKeys() {
    return CallOnUiThread<std::vector<std::wstring>>([] {
        std::vector<std::wstring> labels;
        if (MenuBarWindow* bar = ActiveBar()) {
            for (const MenuBarWindow::Key& key : bar->keys())
                labels.push_back(key.button ? key.button->text().toStdWString() : key.text);
        }
        return labels;
    });
}

bool PressSoftKey(int index) {
    return CallOnUiThread<bool>([&] {
        MenuBarWindow* bar = ActiveBar();
        if (!bar || index < 0 || index >= (int)bar->keys().size())
            return false;
        QAbstractButton* button = bar->keys()[index].button;
        // Refuses what a user could not press. click() alone would do nothing on a disabled button
        // and would still work on a hidden one.
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    });
}

// Both rectangles are in desktop coordinates, so they can be compared to see where a menu opened
// against the bar. Either pointer may be null; with no popup open neither is written.
bool OpenPopupRect(Rect* popup, Rect* bar) {
    return CallOnUiThread<bool>([&] {
        QWidget* open = QApplication::activePopupWidget();
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!open || !screen)
            return false;
        if (popup)
            *popup = RectOf(open->frameGeometry());
        if (bar)
            *bar = RectOf(
                QRect(screen->barSlot()->mapToGlobal(QPoint(0, 0)), screen->barSlot()->size()));
        return true;
    });
}

void CloseMenus() {
    RunOnUiThread([] {
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
    });
}

bool InputPanelButtonShown() {
    return CallOnUiThread<bool>([] {
        MenuBarWindow* bar = ActiveBar();
        if (!bar || !bar->widget())
            return false;
        // Finds the button by its Qt object name, so this string must match the name it is given.
        // isVisible() is also false while a parent is hidden, which covers a hidden bar.
        auto* sip = bar->widget()->findChild<QToolButton*>(QStringLiteral("inputPanelButton"));
        return sip && sip->isVisible();
    });
}

// Reads Qt's window title, the one handed to the window manager; TitleBarText reads the screen's
// own title text.
std::wstring ScreenTitle() {
    return CallOnUiThread<std::wstring>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen ? screen->windowTitle().toStdWString() : std::wstring();
    });
}

std::wstring TitleBarText() {
    return CallOnUiThread<std::wstring>([]() -> std::wstring {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen)
            return L"";
        return screen->titleText().toStdWString();
    });
}

bool DoneButtonShown() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen && screen->doneButton()->isVisible();
    });
}

bool PressDoneButton() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen || !screen->doneButton()->isVisible())
            return false;
        screen->doneButton()->click();
        return true;
    });
}

bool InputPanelRaised() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen && screen->inputPanelRaised();
    });
}

bool PressInputPanelKey(const wchar_t* label) {
    return CallOnUiThread<bool>([&] {
        DeviceScreen* screen = DeviceScreen::Existing();
        // The panel is reached only once the screen is known to have it raised, so the order of
        // these tests matters.
        return screen && screen->inputPanelRaised() && screen->inputPanel()->press(FromWide(label));
    });
}

// Copies the list on the calling thread and leaves out the widget pointers, which are used on the
// UI thread only. A copy stays readable after its box has closed, and the later calls then find no
// box for that id.
std::vector<MessageBoxInfo> OpenMessageBoxes() {
    std::vector<MessageBoxInfo> list;
    for (const OpenMessageBox& box : OpenMessageBoxList())
        list.push_back(MessageBoxInfo{box.id, box.owner, box.text, box.caption, box.type});
    return list;
}

// Takes the first box in the list with this exact caption, or simply the first one when the
// caption is null. The output is written only on a match, and may be null when just the wait
// matters.
bool WaitForMessageBox(MessageBoxInfo* box, const wchar_t* caption, int timeoutMs) {
    return WaitUntil(
        [&] {
            for (const MessageBoxInfo& open : OpenMessageBoxes()) {
                if (!caption || open.caption == caption) {
                    if (box)
                        *box = open;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

// A box that is listed but not yet visible gives an empty Rect, the same as an unknown id, so a
// caller may have to wait for a size. The window frame is not included.
Rect MessageBoxSize(int id) {
    return CallOnUiThread<Rect>([&] {
        for (const OpenMessageBox& open : OpenMessageBoxList()) {
            if (open.id == id && open.box && open.box->isVisible())
                return Rect{0, 0, open.box->width(), open.box->height()};
        }
        return Rect{};
    });
}

// Unlike MessageBoxSize, this includes the window frame and gives the position on the desktop.
Rect MessageBoxPlace(int id) {
    return CallOnUiThread<Rect>([&] {
        for (const OpenMessageBox& open : OpenMessageBoxList()) {
            if (open.id == id && open.box && open.box->isVisible()) {
                QRect frame = open.box->frameGeometry();
                return Rect{frame.x(), frame.y(), frame.width(), frame.height()};
            }
        }
        return Rect{};
    });
}

bool MessageBoxActive(int id) {
    return CallOnUiThread<bool>([&] {
        for (const OpenMessageBox& open : OpenMessageBoxList())
            if (open.id == id && open.box && open.box->isVisible())
                return open.box->isActiveWindow();
        return false;
    });
}

// IDCANCEL clicks the Cancel button and other values the OK button. The result is false when the
// box lacks the chosen button; PressMessageBoxButton reaches buttons by their label.
bool AnswerMessageBox(int id, int button) {
    return CallOnUiThread<bool>([&] {
        for (const OpenMessageBox& open : OpenMessageBoxList()) {
            if (open.id != id || !open.box)
                continue;
            QAbstractButton* b =
                open.box->button(button == IDCANCEL ? QMessageBox::Cancel : QMessageBox::Ok);
            if (!b)
                return false;
            b->click();
            return true;
        }
        return false;
    });
}

namespace {

// The open box by its id (UI thread); null when it is gone.
QMessageBox* OpenBox(int id) {
    for (const OpenMessageBox& open : OpenMessageBoxList()) {
        if (open.id == id && open.box)
            return open.box;
    }
    return nullptr;
}

// A box's buttons as they are laid out, left to right (UI thread).
std::vector<QAbstractButton*> ButtonsLeftToRight(QMessageBox* box) {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : box->buttons())
        buttons.push_back(b);
    // buttons() does not promise the order on screen. Positions are mapped to the box because a
    // button's own x is relative to its direct parent, which need not be the box.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(box, QPoint(0, 0)).x() < b->mapTo(box, QPoint(0, 0)).x();
    });
    return buttons;
}

} // namespace

std::vector<std::wstring> MessageBoxButtons(int id, int* defaultIndex) {
    return CallOnUiThread<std::vector<std::wstring>>([&] {
        std::vector<std::wstring> labels;
        // Set before the box is looked up, so it is -1 both for a missing box and for one without
        // a default button.
        if (defaultIndex)
            *defaultIndex = -1;
        QMessageBox* box = OpenBox(id);
        if (!box)
            return labels;
        // Laid out once shown.
        box->layout()->activate();
        for (QAbstractButton* b : ButtonsLeftToRight(box)) {
            // The count before the label is added is the index it will get: with two labels
            // already in, the default button is number 2.
            if (defaultIndex && b == box->defaultButton())
                *defaultIndex = (int)labels.size();
            labels.push_back(b->text().toStdWString());
        }
        return labels;
    });
}

// Compares the whole text, including an & that marks a shortcut letter, so "Yes" does not match
// "&Yes". MessageBoxButtons gives labels in the form needed here.
bool PressMessageBoxButton(int id, const std::wstring& label) {
    return CallOnUiThread<bool>([&] {
        QMessageBox* box = OpenBox(id);
        if (!box)
            return false;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().toStdWString() == label) {
                b->click();
                return true;
            }
        }
        return false;
    });
}

bool PressMessageBoxKey(int id, int virtualKey) {
    return CallOnUiThread<bool>([&] {
        QMessageBox* box = OpenBox(id);
        if (!box)
            return false;
        const std::map<int, int> keys = {{VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape},
                                         {kKeyTab, Qt::Key_Tab},      {kKeySpace, Qt::Key_Space},
                                         {kKeyF1, Qt::Key_F1},        {kKeyF2, Qt::Key_F2}};
        auto found = keys.find(virtualKey);
        const int key = found == keys.end() ? virtualKey : found->second;
        // focusWidget() names the child that holds the focus within this box even while its window
        // is inactive, so the key does not depend on which window is active. The box itself takes
        // the key when no child has had the focus.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        return true;
    });
}

bool ScreenActive() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen && screen->isVisible() && screen->isActiveWindow();
    });
}

bool ScreenTakesInput() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen || !screen->isVisible())
            return false;
        // A window-modal box over the screen, or an application-modal one,
        // takes every click and key meant for it.
        QWidget* modal = QApplication::activeModalWidget();
        // A window-modal box blocks only the window it belongs to, so one whose parent sits in
        // another window leaves the screen free. One without a parent counts as blocking.
        return !modal || modal == screen ||
               (modal->windowModality() == Qt::WindowModal && modal->parentWidget() &&
                modal->parentWidget()->window() != screen);
    });
}

// Includes the window frame and is in desktop coordinates, so it can be compared with
// MessageBoxPlace and with the position given to MoveScreen.
Rect ScreenPlace() {
    return CallOnUiThread<Rect>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen)
            return Rect{};
        QRect frame = screen->frameGeometry();
        return Rect{frame.x(), frame.y(), frame.width(), frame.height()};
    });
}

// Only a request: the window system decides and answers later, so wait for ScreenActive before
// relying on it.
void ActivateScreen() {
    RunOnUiThread([] {
        if (DeviceScreen* screen = DeviceScreen::Existing())
            screen->activateWindow();
    });
}

// Qt's move() places the corner of the frame, not of the contents, which is the corner ScreenPlace
// reports once the move has taken effect.
void MoveScreen(int x, int y) {
    RunOnUiThread([&] {
        if (DeviceScreen* screen = DeviceScreen::Existing())
            screen->move(x, y);
    });
}

bool ScreenVisible() {
    return CallOnUiThread<bool>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen && screen->isVisible();
    });
}

// The size of the contents without the window frame, the same measure that RequestScreenSize asks
// for.
Rect ScreenSize() {
    return CallOnUiThread<Rect>([] {
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen ? Rect{0, 0, screen->width(), screen->height()} : Rect{};
    });
}

// Qt keeps the size within the widget's minimum and maximum, so the outcome can differ from the
// request; read it back with ScreenSize.
void RequestScreenSize(int width, int height) {
    RunOnUiThread([&] {
        if (DeviceScreen* screen = DeviceScreen::Existing())
            screen->resize(width, height);
    });
}

void RequestScreenMaximized() {
    RunOnUiThread([] {
        if (DeviceScreen* screen = DeviceScreen::Existing())
            screen->showMaximized();
    });
}

// Renders the screen widget alone, so message boxes and other windows over it are not in the
// picture. False means that there is no screen or that the file could not be written.
bool GrabScreen(const wchar_t* pngPath) {
    return CallOnUiThread<bool>([&] {
        PaintPendingNow();
        DeviceScreen* screen = DeviceScreen::Existing();
        return screen && screen->grab().save(FromWide(pngPath), "PNG");
    });
}

} // namespace uitest
