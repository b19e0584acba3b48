// SPDX-License-Identifier: MIT
// Reads of the window system that tests make with the device's own calls and
// the program never makes (see ui_testing.h), read from the layer's state.
#include <QApplication>
#include <mutex>

#include "platform/controls/internal/imagelist_object.h"
#include "platform/testing/window/ui_testing.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"

int GetDlgCtrlID(HWND control) {
    MutexLock guard(StateLock());
    WindowObject* c = WindowFromHandle(control);
    return c ? c->id() : 0;
}

BOOL IsWindowEnabled(HWND window) {
    MutexLock guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    return w && w->mirrorEnabled();
}

HWND GetFocus() {
    return CallOnUiThread<HWND>([]() -> HWND {
        WindowObject* w = WindowOfWidget(QApplication::focusWidget());
        return w ? w->handle() : nullptr;
    });
}

int ImageList_GetImageCount(HIMAGELIST list) {
    auto images = ImagesOfList(list);
    return images ? (int)images->size() : 0;
}
