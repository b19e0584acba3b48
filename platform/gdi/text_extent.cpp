// SPDX-License-Identifier: MIT
// Device contexts that measure text: a window's font, or one selected into
// them, over Qt's font metrics.
#include <QFontMetrics>
#include <QWidget>

#include "platform/gdi/gdi.h"
#include "platform/window/internal/font_object.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"

namespace {

// Measures text with a font that each context owns. GetDC allocates a context with a copy of the
// widget's font, SelectObject replaces that copy, and GetTextExtentPoint32W measures in it. The
// HDC is the context's address, so it is valid only until ReleaseDC deletes it.
struct DeviceContext {
    QFont font;
    HFONT selected = nullptr; // null while the window's own font applies
};

DeviceContext* ContextOf(HDC dc) {
    return reinterpret_cast<DeviceContext*>(dc);
}

} // namespace

HDC GetDC(HWND window) {
    return CallOnUiThread<HDC>([&]() -> HDC {
        WindowObject* w = WindowOnUiThread(window);
        if (!w || !w->widget())
            return nullptr;
        return reinterpret_cast<HDC>(new DeviceContext{w->widget()->font(), nullptr});
    });
}

int ReleaseDC(HWND, HDC dc) {
    if (!dc)
        return 0;
    delete ContextOf(dc);
    return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    FontObject* font = FontOfHandle(static_cast<HFONT>(object));
    if (!dc || !font)
        return nullptr;
    DeviceContext* context = ContextOf(dc);
    // Null at the first selection as well as on failure, so null alone does not tell a caller that
    // selecting failed.
    HFONT before = context->selected;
    // Copies the QFont, so measuring does not go back to the font object.
    RunOnUiThread([&] { context->font = font->font; });
    context->selected = static_cast<HFONT>(object);
    return before;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
    if (!dc || !size || length < 0 || (length > 0 && !text))
        return FALSE;
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        QFontMetrics metrics(ContextOf(dc)->font);
        size->cx = metrics.horizontalAdvance(QString::fromWCharArray(text, length));
        // The height comes from the font alone: an empty text gives width 0 but a full line's
        // height.
        size->cy = metrics.height();
        return TRUE;
    });
}
