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

#include "platform/base/window_post.h"
#include "platform/window/internal/control_registry.h"
#include "platform/window/internal/font_object.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// Copies at most maxCount - 1 characters and always terminates them; the result counts the
// characters without the terminator. "Hello" with maxCount 4 gives "Hel" and 3, with maxCount 1 an
// empty string and 0.
int CopyText(const std::wstring& text, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    size_t n = std::min(text.size(), (size_t)maxCount - 1);
    std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
    buffer[n] = L'\0';
    return (int)n;
}

// Stores a new text in the mirror and describes the change.
void StoreText(WindowObject* w, const std::wstring& text, DisplayChange* change)
    REQUIRES(StateLock()) {
    // An unchanged text leaves the change undescribed, so there is nothing to paint for it.
    if (w->mirrorText() == text)
        return;
    w->setMirrorText(text);
    change->kind = 't';
    change->window = w->handle();
    change->id = w->id();
    change->text = text;
}

void SetTextOnUi(HWND window, const std::wstring& text) {
    // Declared before the guard and so destroyed after it: the lock is already released when the
    // update ends and its paint is queued. The other display calls here keep the same order.
    DisplayUpdate update;
    MutexLock guard(StateLock());
    if (WindowObject* w = WindowFromHandle(window))
        StoreText(w, text, &update.change);
}

// The generic handling of a message no class took.
LRESULT DefaultHandling(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        SetTextOnUi(w->handle(), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        return TRUE;
    case WM_GETTEXT: {
        MutexLock guard(StateLock());
        // wParam is the buffer's size in characters, the terminator included.
        return CopyText(w->mirrorText(), reinterpret_cast<LPWSTR>(lParam), (int)wParam);
    }
    case WM_GETTEXTLENGTH: {
        MutexLock guard(StateLock());
        return (LRESULT)w->mirrorText().size();
    }
    case WM_SETFONT: {
        HFONT font = reinterpret_cast<HFONT>(wParam);
        // The handle is kept even when it names no font object; the widget then keeps the font it
        // has. A null handle makes WM_GETFONT fall back to the dialog's font.
        w->setFontHandle(font);
        if (FontObject* f = FontOfHandle(font); f && w->widget())
            w->widget()->setFont(f->font);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->fontHandle() ? w->fontHandle() : w->dialogFontHandle());
    }
    return 0;
}

} // namespace

// The handle is looked up when the message is delivered, not when it was sent: a posted message
// may outlive its window and then gives 0. It is looked up again after handleMessage, because w
// may dangle by then.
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

// Tries the mirror first, under the lock: a text that is only shown is stored, and the class may
// answer by itself. What remains goes to DispatchOnUi. That trip starts after the block has
// released StateLock, since the UI thread takes the lock to find the window; a worker waiting with
// it held would deadlock.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        DisplayUpdate update;
        MutexLock guard(StateLock());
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

// The services below the window system (nearby computers) post through it.
[[maybe_unused]] const bool s_posterRegistered = [] {
    // Runs while this file's statics are initialised; the constant exists just to make that call.
    RegisterWindowPoster(PostMessageW);
    return true;
}();

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        MutexLock guard(StateLock());
        // TRUE promises only that the window existed at this moment; if it goes before delivery,
        // the message is dropped.
        if (!WindowFromHandle(window)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // The arguments are captured by value because the caller has moved on by then. Whatever lParam
    // points to is not copied and must stay valid until delivery.
    PostToUiThread([=] {
        PaintPendingNow(); // the message finds the display as the calls before it left it
        DispatchOnUi(window, message, wParam, lParam);
    });
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    MutexLock guard(StateLock());
    WindowObject* d = WindowFromHandle(dialog);
    if (!d)
        return nullptr;
    // Looks at direct children in creation order, so the first of two controls with the same id is
    // found. One lock covers the whole walk, which keeps the list and the objects valid on any
    // thread.
    for (HWND child : d->children()) {
        WindowObject* c = WindowFromHandle(child);
        if (c && c->id() == id)
            return child;
    }
    return nullptr;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) {
    // Emptied before the lookup, so a stale handle leaves an empty string rather than the buffer's
    // old contents.
    if (buffer && maxCount > 0)
        buffer[0] = L'\0';
    MutexLock guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    return w ? CopyText(w->mirrorText(), buffer, maxCount) : 0;
}

int GetWindowTextLengthW(HWND window) {
    MutexLock guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    // Leaves out the terminator: a buffer for the whole text needs one character more.
    return w ? (int)w->mirrorText().size() : 0;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    std::wstring value = text ? text : L"";
    {
        // The lock is held just for the check, as SendMessageW takes it itself. An equal text ends
        // here, so a dialog's procedure gets no WM_SETTEXT for it.
        MutexLock guard(StateLock());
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
    MutexLock guard(StateLock());
    WindowObject* w = WindowFromHandle(window);
    if (!w)
        return FALSE;
    bool was = w->mirrorEnabled();
    // Disabling an enabled window queues a paint and returns FALSE; disabling it again queues
    // nothing and returns TRUE. FALSE also stands for a stale handle.
    if (was != wanted) {
        w->setMirrorEnabled(wanted);
        update.change.kind = 'e';
        update.change.window = window;
        update.change.id = w->id();
        update.change.value = wanted;
    }
    return !was; // nonzero when it was disabled
}

HWND SetFocus(HWND window) {
    return CallOnUiThread<HWND>([&]() -> HWND {
        // Read before the focus moves, as it is the return value; null when no window here had the
        // focus.
        WindowObject* previous = WindowOfWidget(QApplication::focusWidget());
        HWND before = previous ? previous->handle() : nullptr;
        WindowObject* w = WindowOnUiThread(window);
        if (!w)
            return nullptr;
        w->takeFocus();
        return before;
    });
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        WindowObject* w = WindowOnUiThread(window);
        if (!w || !w->widget())
            return FALSE;
        // A negative size becomes 0, while x and y pass unchanged: a width of -5 gives 0, an x of
        // -5 stays.
        w->moveTo(QRect(x, y, std::max(0, width), std::max(0, height)));
        return TRUE;
    });
}

BOOL DestroyWindow(HWND window) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        WindowObject* w = WindowOnUiThread(window);
        if (!w)
            return FALSE;
        // The object may be gone after this, so w must not be used again.
        w->destroy();
        return TRUE;
    });
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE, LPVOID) {
    if (!className)
        return nullptr;
    return CallOnUiThread<HWND>([&]() -> HWND {
        WindowObject* p = WindowOnUiThread(parent);
        // Makes child controls only: the parent must be live and have a widget to hold the new
        // one.
        if (!p || !p->widget() || !(style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        ControlCreateParams params;
        params.className = className;
        params.text = windowName ? windowName : L"";
        params.parent = p;
        params.parentWidget = p->widget();
        // For a child window the menu argument carries the control's id.
        params.id = (int)reinterpret_cast<UINT_PTR>(menuOrId);
        params.style = style;
        params.exStyle = exStyle;
        params.geometry = QRect(x, y, std::max(0, width), std::max(0, height));
        // A new control starts in its dialog's font, or in the application's when the dialog has
        // none.
        FontObject* font = FontOfHandle(p->dialogFontHandle());
        params.font = font ? font->font : QApplication::font();
        return CreateControlOnUi(params);
    });
}
