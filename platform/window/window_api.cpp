// SPDX-License-Identifier: MIT
// The window calls: texts, messages, enabled state, focus, geometry, lifetime.
// Reads are answered from the mirrors under the state lock, and so are changes
// that only alter what is shown (a control's text, an enabled state, a
// progress position): the UI thread paints them later (display_updates.h).
// Everything else is carried out on the UI thread while the caller waits.
#include <QApplication>
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/window/internal/control_registry.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/ui_thread.h"

namespace {

int CopyText(const std::wstring& text, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    size_t n = std::min(text.size(), (size_t)maxCount - 1);
    std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
    buffer[n] = L'\0';
    return (int)n;
}

// Under StateLock: stores a new text in the mirror and describes the change.
void StoreText(WindowObject* w, const std::wstring& text, DisplayChange* change) {
    if (w->mirrorText() == text)
        return;
    w->setMirrorText(text);
    change->kind = 't';
    change->window = w->handle();
    change->id = w->id();
    change->text = text;
}

void SetTextOnUi(HWND window, const std::wstring& text) {
    DisplayUpdate update;
    std::lock_guard<std::mutex> guard(StateLock());
    if (WindowObject* w = WindowFromHandle(window))
        StoreText(w, text, &update.change);
}

WindowObject* DialogOf(WindowObject* w) {
    while (w && !dynamic_cast<DialogWindow*>(w))
        w = w->parent();
    return w;
}

// The generic handling of a message no class took.
LRESULT DefaultHandling(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        SetTextOnUi(w->handle(), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        return TRUE;
    case WM_GETTEXT: {
        std::lock_guard<std::mutex> guard(StateLock());
        return CopyText(w->mirrorText(), reinterpret_cast<LPWSTR>(lParam), (int)wParam);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> guard(StateLock());
        return (LRESULT)w->mirrorText().size();
    }
    case WM_SETFONT: {
        HFONT font = reinterpret_cast<HFONT>(wParam);
        w->setFontHandle(font);
        if (FontObject* f = FontOfHandle(font); f && w->widget())
            w->widget()->setFont(f->font);
        return 0;
    }
    case WM_GETFONT: {
        if (w->fontHandle())
            return reinterpret_cast<LRESULT>(w->fontHandle());
        WindowObject* dialog = DialogOf(w);
        return dialog ? reinterpret_cast<LRESULT>(DialogFontHandle(dialog->handle())) : 0;
    }
    }
    return 0;
}

} // namespace

LRESULT DispatchOnUi(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowObject* w = WindowOnUiThread(window);
    if (!w)
        return 0;
    LRESULT result = 0;
    if (w->handleMessage(message, wParam, lParam, &result))
        return result;
    if (!WindowOnUiThread(window))
        return 0; // the procedure destroyed it
    return DefaultHandling(w, message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        DisplayUpdate update;
        std::lock_guard<std::mutex> guard(StateLock());
        WindowObject* w = WindowFromHandle(window);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // A control has no procedure of its own: its text only changes what is shown.
        if (message == WM_SETTEXT && w->textShownOnly()) {
            StoreText(w, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", &update.change);
            return TRUE;
        }
        LRESULT answer = 0;
        if (w->answerWithoutUi(message, wParam, lParam, &answer, &update.change))
            return answer;
    }
    return CallOnUiThread<LRESULT>([&] { return DispatchOnUi(window, message, wParam, lParam); });
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> guard(StateLock());
        if (!WindowFromHandle(window)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    PostToUiThread([=] {
        PaintPendingNow(); // the message finds the display as the calls before it left it
        DispatchOnUi(window, message, wParam, lParam);
    });
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::mutex> guard(StateLock());
    WindowObject* d = WindowFromHandle(dialog);
    if (!d)
        return nullptr;
    for (HWND child : d->children()) {
        WindowObject* c = WindowFromHandle(child);
        if (c && c->id() == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    std::lock_guard<std::mutex> guard(StateLock());
    WindowObject* c = WindowFromHandle(control);
    return c ? c->id() : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) {
    if (buffer && maxCount > 0)
        buffer[0] = L'\0';
    std::lock_guard<std::mutex> guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    return w ? CopyText(w->mirrorText(), buffer, maxCount) : 0;
}

int GetWindowTextLengthW(HWND window) {
    std::lock_guard<std::mutex> guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    return w ? (int)w->mirrorText().size() : 0;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    std::wstring value = text ? text : L"";
    {
        std::lock_guard<std::mutex> guard(StateLock());
        WindowObject* w = WindowFromHandle(window);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (w->mirrorText() == value)
            return TRUE;
    }
    // A control takes it at once; a dialog's procedure hears of it first.
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    bool wanted = enable != FALSE;
    DisplayUpdate update;
    std::lock_guard<std::mutex> guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    if (!w)
        return FALSE;
    bool was = w->mirrorEnabled();
    if (was != wanted) {
        w->setMirrorEnabled(wanted);
        update.change.kind = 'e';
        update.change.window = window;
        update.change.id = w->id();
        update.change.value = wanted;
    }
    return !was; // nonzero when it was disabled
}

BOOL IsWindowEnabled(HWND window) {
    std::lock_guard<std::mutex> guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    return w && w->mirrorEnabled();
}

HWND GetFocus() {
    return CallOnUiThread<HWND>([]() -> HWND {
        WindowObject* w = WindowOfWidget(QApplication::focusWidget());
        return w ? w->handle() : nullptr;
    });
}

HWND SetFocus(HWND window) {
    return CallOnUiThread<HWND>([&]() -> HWND {
        WindowObject* previous = WindowOfWidget(QApplication::focusWidget());
        HWND before = previous ? previous->handle() : nullptr;
        WindowObject* w = WindowOnUiThread(window);
        if (!w)
            return nullptr;
        if (auto* dialog = dynamic_cast<DialogWindow*>(w)) {
            dialog->restoreFocus();
        } else if (w->widget()) {
            w->widget()->setFocus(Qt::OtherFocusReason);
            // Also before the dialog shows (from WM_INITDIALOG), when the
            // focus cannot move yet: the dialog gives it there once it can.
            if (auto* dialog = dynamic_cast<DialogWindow*>(w->parent()))
                dialog->rememberFocus(window);
        }
        return before;
    });
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        WindowObject* w = WindowOnUiThread(window);
        if (!w || !w->widget())
            return FALSE;
        QRect rect(x, y, std::max(0, width), std::max(0, height));
        if (auto* dialog = dynamic_cast<DialogWindow*>(w))
            dialog->setClientGeometry(rect);
        else
            w->widget()->setGeometry(rect);
        return TRUE;
    });
}

BOOL DestroyWindow(HWND window) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        WindowObject* w = WindowOnUiThread(window);
        if (!w)
            return FALSE;
        if (auto* dialog = dynamic_cast<DialogWindow*>(w)) {
            // A modal dialog ends its loop; its builder releases it.
            dialog->end(-1);
            return TRUE;
        }
        delete w;
        return TRUE;
    });
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE, LPVOID) {
    if (!className)
        return nullptr;
    return CallOnUiThread<HWND>([&]() -> HWND {
        WindowObject* p = WindowOnUiThread(parent);
        if (!p || !p->widget() || !(style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        ControlCreateParams params;
        params.className = className;
        params.text = windowName ? windowName : L"";
        params.parent = p;
        params.parentWidget = p->widget();
        params.id = (int)reinterpret_cast<UINT_PTR>(menuOrId);
        params.style = style;
        params.exStyle = exStyle;
        params.geometry = QRect(x, y, std::max(0, width), std::max(0, height));
        params.font = DialogFont(p->handle());
        return CreateControlOnUi(params);
    });
}
