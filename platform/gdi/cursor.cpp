// SPDX-License-Identifier: MIT
// The cursor over the device screen: the program shows the wait cursor while
// it reads a directory and removes it again with SetCursor(NULL).
#include <QApplication>
#include <QCursor>

#include "platform/gdi/gdi.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// The shared system cursors, by their well-known numbers.
struct SystemCursor {
    Qt::CursorShape shape;
};
SystemCursor g_arrow{Qt::ArrowCursor};
SystemCursor g_wait{Qt::WaitCursor};

// The cursor in force over the screen; null when none is set.
HCURSOR g_current = nullptr;

HCURSOR HandleOf(SystemCursor& cursor) {
    return reinterpret_cast<HCURSOR>(&cursor);
}

} // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (instance)
        return nullptr; // the program has no cursor resources of its own
    if (name == IDC_WAIT)
        return HandleOf(g_wait);
    if (name == IDC_ARROW)
        return HandleOf(g_arrow);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    return CallOnUiThread<HCURSOR>([cursor] {
        HCURSOR previous = g_current;
        if (cursor == previous)
            return previous;
        if (cursor != HandleOf(g_wait) && cursor != HandleOf(g_arrow) && cursor)
            return previous;
        bool hadOverride = previous != nullptr;
        g_current = cursor;
        if (!qApp)
            return previous;
        if (!cursor) {
            QApplication::restoreOverrideCursor();
        } else {
            QCursor shape(reinterpret_cast<SystemCursor*>(cursor)->shape);
            if (hadOverride)
                QApplication::changeOverrideCursor(shape);
            else
                QApplication::setOverrideCursor(shape);
        }
        return previous;
    });
}
