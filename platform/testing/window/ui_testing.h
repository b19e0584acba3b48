// SPDX-License-Identifier: MIT
// Test hooks of the window system: drive the window and read it back as a
// user would see it. Program code never includes this.
//
// Every function may be called from any thread; those that look at widgets
// are carried out on the UI thread like any window call, and first paint what
// other threads changed and the UI thread has yet to show. A test normally runs
// the program on its main thread and calls these from a driver thread (see
// tests/support/test_support.h). Control texts and enabled states are read
// with the normal calls (GetWindowTextW, IsWindowEnabled, SendMessageW with
// PBM_GETPOS); the hooks below add what those calls cannot show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/window/windows.h"

// ---- The device's reads the program never makes ----
// Tests read the window with the device's own calls; these the program does
// not call, so the layer does not hold them and only tests link them: a
// control's id, the mirror's enabled state (any thread), the control that has
// the focus (null: none of the layer's), the pictures of an image list.
int GetDlgCtrlID(HWND control);
BOOL IsWindowEnabled(HWND window);
HWND GetFocus();
int ImageList_GetImageCount(HIMAGELIST list);

namespace uitest {

// The instance handle that the process entry hands to WinMain.
HINSTANCE ProgramInstance();

// Polls `condition` every few milliseconds until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// ---- Dialogs ----
// The dialog on top of the device screen (the one the user works in), or null.
HWND ActiveDialog();
// Every dialog shown on the screen, bottom to top.
std::vector<HWND> OpenDialogs();
// Waits until the active dialog has this title (any title when null) and the
// screen is the active window; null on timeout.
HWND WaitForDialog(const wchar_t* title, int timeoutMs = 5000);
// Posts WM_COMMAND (id, code) to a dialog, as a menu item does. A command that
// opens a modal loop (a chooser, a message box) must be posted, not sent.
bool PostCommand(HWND dialog, int id, int code = 0);
// Keys PressKey knows besides VK_RETURN and VK_ESCAPE (the desktop's key numbers).
enum : int {
    kKeyTab = 0x09,
    kKeySpace = 0x20,
    kKeyUp = 0x26,
    kKeyDown = 0x28,
    kKeyF1 = 0x70,
    kKeyF2 = 0x71
};
// Presses a key on the device screen where the focus is, or in the open popup menu.
bool PressKey(int virtualKey);
// The window's close button.
bool RequestClose();
// Ends whatever still runs: answers every open message box, ends every dialog
// with -1. For cleaning up after a failed test.
void EndAllDialogs();

// ---- Controls ----
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
// What the widget itself shows (the normal calls read the layer's copy),
// once the UI thread has painted what other threads changed.
std::wstring WidgetText(HWND control);
// The caret of an edit control, in characters; the edit keeps it in view.
// -1 for a control that has none.
int EditCursorPosition(HWND control);
bool WidgetEnabled(HWND control);
// A control's rectangle in its dialog's client area, in pixels.
Rect ControlRect(HWND control);
// A dialog's client area in the dialog area of the screen, in pixels.
Rect DialogRect(HWND dialog);
// Dialog base units of a dialog (x in width, y in height).
Rect DialogBaseUnits(HWND dialog);
// True when the control has the keyboard focus.
bool HasFocus(HWND control);
// The control as its widget paints it now: ARGB pixels row by row; empty when none.
std::vector<unsigned> ControlPixels(HWND control, int* width, int* height);

// ---- Accessibility: what a screen reader is told ----
struct AccessibleNode {
    int depth = 0; // 0 for the device screen
    int role = 0;  // a QAccessible::Role
    std::wstring name, value;
    bool enabled = true, focused = false;
    bool editable = false, readOnly = false;
};
// The device screen's accessibility tree, depth first (the open popup menu included).
std::vector<AccessibleNode> AccessibleTree();
// A control's own node (its children not included); role 0 when it has none.
AccessibleNode AccessibleOf(HWND control);

// Changes a control's value as assistive technology would: through its
// editable text when it offers that, else by setting its value.
void AccessibleSetValue(HWND control, const std::wstring& value);
// Asks a control for its default action (a button's press), as assistive
// technology does; false when it offers none.
bool AccessiblePress(HWND control);

// ---- Tree views ----
// How a tree item is drawn: its text, the picture it shows (an index of the
// tree's image list, -1 for none), the selection highlight, and the focus
// frame (it is the keyboard's item, framed while the tree has the focus).
struct TreeItemLook {
    std::wstring text;
    int picture = -1;
    bool highlighted = false;
    bool focusFrame = false;
};
// Every item shown (the top level and the children of expanded items), top
// to bottom.
std::vector<TreeItemLook> TreeItemLooks(HWND tree);

// ---- Menus and soft keys ----
// An item's state as shown once painted (MF_ENABLED or MF_GRAYED), -1 when there is no such item.
int MenuItemState(HMENU menu, UINT id);
// Whether an item shows the check or radio mark once painted (1 or 0), and
// whether it is drawn as one of a set of radio items; -1 when there is no
// such item.
int MenuItemChecked(HMENU menu, UINT id, bool* radio = nullptr);
// Item texts of a popup in order, "" for a separator or sub-menu title.
std::vector<std::wstring> MenuItemTexts(HMENU menu);
// Chooses an item as a tap would (its command is posted); false when grayed or missing.
bool TriggerMenuItem(HMENU menu, UINT id);
// Labels of the active dialog's soft keys, left to right.
std::vector<std::wstring> SoftKeys();
// Taps a soft key; a drop-down key opens its popup.
bool PressSoftKey(int index);
// The popup menu open right now and the soft-key bar, in screen coordinates;
// false when no popup is open.
bool OpenPopupRect(Rect* popup, Rect* bar);
// Closes open popup menus.
void CloseMenus();
// Whether the active dialog's bar shows the input-panel button.
bool InputPanelButtonShown();

// ---- Title bar and input panel ----
std::wstring ScreenTitle();  // the desktop window's title
std::wstring TitleBarText(); // the title bar inside the screen
bool DoneButtonShown();
bool PressDoneButton();
bool InputPanelRaised();
// Presses a key of the input panel by its label ("a", "1", ".", "Shift", "Space", "Back").
bool PressInputPanelKey(const wchar_t* label);

// ---- Message boxes ----
struct MessageBoxInfo {
    int id = 0;
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
};
std::vector<MessageBoxInfo> OpenMessageBoxes();
// Waits for an open box (with this caption unless null); false on timeout.
bool WaitForMessageBox(MessageBoxInfo* box, const wchar_t* caption = nullptr, int timeoutMs = 5000);
// The size of an open box's window in pixels (zero when it is not open).
Rect MessageBoxSize(int id);
// Where an open box's window stands on the desktop, frame included (zero
// when it is not open).
Rect MessageBoxPlace(int id);
// Whether an open box is the active window: the keys go to it.
bool MessageBoxActive(int id);
// Answers a box as its button would: IDOK or IDCANCEL.
bool AnswerMessageBox(int id, int button = IDOK);
// The labels of an open box's buttons, left to right, and which one is the
// default (-1 for none).
std::vector<std::wstring> MessageBoxButtons(int id, int* defaultIndex = nullptr);
// Presses the button of an open box that has this label.
bool PressMessageBoxButton(int id, const std::wstring& label);
// Presses a key (as PressKey knows them) in an open box, where its focus is.
bool PressMessageBoxKey(int id, int virtualKey);

// ---- The screen ----
bool ScreenVisible();
// Shown, and no box or dialog that must be answered first holds it: a click
// or a key meant for it (a soft key, Stop) reaches it.
bool ScreenTakesInput();
// The screen window's size in pixels, without the desktop's frame.
Rect ScreenSize();
// Asks for another size, as dragging the window's edge does, or for the
// whole desktop, as its maximize command does.
void RequestScreenSize(int width, int height);
void RequestScreenMaximized();
// Shown and the active window (keys and focus go to it).
bool ScreenActive();
// Where the screen window stands on the desktop, frame included.
Rect ScreenPlace();
// Makes the screen the active window, as a click on it does.
void ActivateScreen();
// Moves the screen window, as a window manager placing it or a drag does.
void MoveScreen(int x, int y);
// Saves an image of the device screen as a PNG file.
bool GrabScreen(const wchar_t* pngPath);

// ---- Watching the window ----
// A visible change: kind 't' text (text), 'e' enabled (value 0/1),
// 'p' progress position (value), 'm' menu item state (id, value its MF_GRAYED and
// MF_CHECKED bits; for a group of radio items, the item now marked).
struct UiChange {
    HWND window;
    int id;
    char kind;
    std::wstring text;
    int value;
};
// Called for each change when the layer's copy takes it, on the thread that
// made it and in the order of the changes (the paint may come later and show
// only the latest of several). It must not wait for the UI thread. An empty
// function stops it; setting waits until no call of the previous one runs.
void SetUiChangeObserver(std::function<void(const UiChange&)> observer);
// Changes of texts, enabled states, positions and menu items that the UI
// thread has yet to paint.
int PendingPaints();
// Calls carried over from other threads to the UI thread so far.
unsigned long UiRoundTripCount();

// ---- Failures on request ----
// While on, SHCreateMenuBar / SHInitDialog fail as they would on the device.
void FailShellSetUp(bool menuBar, bool initDialog);

} // namespace uitest
