// SPDX-License-Identifier: MIT
// ShowWindow: hides a control or shows it again, as a dialog does with a
// control that stands in another's place.
#include <QWidget>

#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"
#include "platform/window/windows.h"

BOOL ShowWindow(HWND window, int command) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        WindowObject* w = WindowOnUiThread(window);
        if (!w || !w->widget())
            return FALSE;
        // Nonzero when it was shown before.
        BOOL was = w->widget()->isVisibleTo(w->widget()->parentWidget()) ? TRUE : FALSE;
        w->widget()->setVisible(command != SW_HIDE);
        return was;
    });
}
