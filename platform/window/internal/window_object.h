// SPDX-License-Identifier: MIT
// The object an HWND names, and the table that maps handles to objects.
//
// Handles are numbers handed out once per run and never reused, so a stale
// handle finds nothing instead of a newer window. Objects are created and
// destroyed on the UI thread only. Every window keeps a mirror of its text
// and enabled state that any thread reads and writes under StateLock(): a
// read needs no trip to the UI thread, and neither does a change that only
// alters what is shown (see display_updates.h), which the UI thread paints later.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/window/internal/display_updates.h"
#include "platform/window/windows.h"

// The one lock of the window table and of every window's mirror. Never held
// while a widget is touched or a call travels to the UI thread.
Mutex& StateLock();

class WindowObject {
  public:
    WindowObject(std::wstring className, WindowObject* parent, int id, DWORD style, DWORD exStyle);
    virtual ~WindowObject();
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

    HWND handle() const { return handle_; }
    const std::wstring& className() const { return className_; }
    // The parent (for a control: its dialog); null for a top-level window.
    WindowObject* parent() const { return parent_; }
    int id() const { return id_; }
    DWORD style() const { return style_; }
    DWORD exStyle() const { return exStyle_; }

    // The widget that shows this window; may be null (e.g. a window of another process).
    QWidget* widget() const { return widget_; }
    // Ties the widget to this window: GetFocus and the dialog key handling find
    // the window of a widget through it. The widget is deleted with the window.
    void setWidget(QWidget* widget);

    // Child windows in creation order (a dialog's controls). UI thread, or under StateLock().
    const std::vector<HWND>& children() const { return children_; }

    // The widget of the first enabled, shown tab stop after `control` among this
    // window's children, wrapping around; null when there is none (UI thread).
    QWidget* nextTabStopAfter(HWND control) const;

    // ---- Mirror, read and written under StateLock() ----
    const std::wstring& mirrorText() const REQUIRES(StateLock()) { return text_; }
    bool mirrorEnabled() const REQUIRES(StateLock()) { return enabled_; }
    // The mirror's enabled state, for a caller that does not hold StateLock():
    // workers change it without a trip to the UI thread.
    bool enabledNow() const;
    void setMirrorText(const std::wstring& text) REQUIRES(StateLock()) { text_ = text; }
    void setMirrorEnabled(bool enabled) REQUIRES(StateLock()) { enabled_ = enabled; }
    // True when the text only changes what is shown (a control's, not a
    // dialog's title): any thread sets it without waiting for the UI thread.
    bool textShownOnly() const { return textShownOnly_; }

    // ---- UI thread ----
    // Sets the mirror's text and shows it at once.
    void applyText(const std::wstring& text);
    // Shows a text; the mirror already holds it. The default shows nothing;
    // controls show it in their widget.
    virtual void paintText(const std::wstring& text);
    // Enables or disables the widget; the mirror already holds the state.
    virtual void paintEnabled(bool enabled);
    // Paints one shown property from the mirror: 't' text, 'e' enabled state;
    // a class with more ('p' for a progress bar) overrides it.
    virtual void paint(char kind);
    // A control whose widget changed its own text (the user typed) calls this.
    void textChangedByWidget(const std::wstring& text);

    // Class-specific messages, on the UI thread. Returns true when the message is
    // this class's and stores the result. What no class handles gets the generic
    // handling of SendMessageW (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH,
    // WM_SETFONT, WM_GETFONT); anything else returns 0.
    virtual bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Called from any thread with StateLock() held, before a message travels to
    // the UI thread: a class may answer from its mirror a message that only
    // reads it, or only changes what is shown (PBM_SETPOS): it stores the new
    // value in the mirror and describes it in `change`, to be painted later. It
    // must only touch mirrored fields, never the widget.
    virtual bool answerWithoutUi(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
                                 DisplayChange* change) REQUIRES(StateLock());

    // The font last set with WM_SETFONT, null when none (then the dialog's font applies).
    HFONT fontHandle() const { return font_; }
    void setFontHandle(HFONT font) { font_ = font; }

    // ---- What the generic calls do with a window; a dialog does more (UI thread) ----
    // SetFocus: the widget takes the focus.
    virtual void takeFocus();
    // A child window of this one was given the focus (SetFocus).
    virtual void childTakesFocus(HWND) {}
    // MoveWindow: the widget takes this place in its parent.
    virtual void moveTo(const QRect& rect);
    // DestroyWindow: the window goes at once.
    virtual void destroy();
    // The font of the dialog the window is in (itself, when it is one): what
    // WM_GETFONT gives a window without a font of its own; null outside one.
    virtual HFONT dialogFontHandle();

  protected:
    // Controls whose text is only shown call this in their constructor.
    void setTextShownOnly() { textShownOnly_ = true; }
    // Takes the window out of the table at once: a class whose virtual calls
    // other threads make under StateLock (answerWithoutUi) calls it first in its
    // destructor, so no thread finds it half destroyed. Done once.
    void unlist();

  private:
    friend class WindowTable;
    HWND handle_ = nullptr;
    std::wstring className_;
    WindowObject* parent_;
    int id_;
    DWORD style_;
    DWORD exStyle_;
    QPointer<QWidget> widget_;
    std::vector<HWND> children_;
    std::wstring text_ GUARDED_BY(StateLock());
    bool enabled_ GUARDED_BY(StateLock()) = true;
    bool textShownOnly_ = false;
    bool listed_ GUARDED_BY(StateLock()) = true;
    HFONT font_ = nullptr;
};

// The live window a handle names, or null; with StateLock() held. From a
// thread other than the UI thread the result may only be used while it is
// still held.
WindowObject* WindowFromHandle(HWND window) REQUIRES(StateLock());
// The live window a handle names, for the UI thread (takes the lock itself).
WindowObject* WindowOnUiThread(HWND window);
// Every live window, in creation order (UI thread).
std::vector<HWND> AllWindows();
// The window whose widget is `widget` or one of its ancestors; null if none.
WindowObject* WindowOfWidget(QWidget* widget);

// Delivers a message to a window on the UI thread: its class first, then the
// generic handling. SendMessageW and PostMessageW end here.
LRESULT DispatchOnUi(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
