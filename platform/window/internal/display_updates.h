// SPDX-License-Identifier: MIT
// Calls that only change what is shown: a control's text, an enabled state, a
// progress position, a menu item's state.
//
// Such a call never waits for the UI thread. It stores the new value in the
// mirror at once (under StateLock), so every thread that reads it sees it,
// and queues a paint. The UI thread paints the queued changes at its own
// pace: one flush per frame (about 16 ms) at most, each change with the
// mirror's latest value, in the order of the latest calls. A call made on the
// UI thread paints at once (after what was queued before it), so code there
// reads back what it wrote from the widgets too.
//
// Paints name their window by handle and look it up when they run: a window
// destroyed in the meantime is simply skipped.
//
// Use:
//   BOOL EnableWindow(HWND window, BOOL enable) {
//       DisplayUpdate update;                      // before the lock
//       MutexLock guard(StateLock());
//       WindowObject* w = WindowFromHandle(window);
//       ... store the value in the mirror, fill update.change ...
//   }                                              // reported and queued here
#pragma once

#include <string>

#include "platform/window/windows.h"

// What one call changed; kind 0 when it changed nothing.
struct DisplayChange {
    char kind = 0;         // 't' text, 'e' enabled, 'p' progress position, 'm' menu item state
    HWND window = nullptr; // the window whose mirror changed (null for a menu item)
    HMENU menu = nullptr;  // the menu of a menu item
    int id = 0;            // the window's control id, or the item's command
    std::wstring text;     // the new text ('t')
    int value = 0;         // the new enabled state, position or item state
};

// One display call. Create it before taking StateLock and fill `change` while
// holding it; when it goes out of scope (the lock released) its paint is
// queued, or on the UI thread done at once. Both ends are told to the window
// seam (internal/window_seam.h).
class DisplayUpdate {
  public:
    DisplayUpdate();
    ~DisplayUpdate();
    DisplayUpdate(const DisplayUpdate&) = delete;
    DisplayUpdate& operator=(const DisplayUpdate&) = delete;

    DisplayChange change;
};

// Menu items are the shell's: its menus paint an item's state ('m') through
// the painter they register when the program loads (UI thread).
typedef void (*MenuItemPainter)(HMENU menu, UINT id);
void SetMenuItemPainter(MenuItemPainter painter);

// UI thread: paints every queued change now, in call order.
void PaintPendingNow();
