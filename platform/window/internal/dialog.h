// SPDX-License-Identifier: MIT
// A dialog: the window of a DLGTEMPLATEW, its procedure and its modal loop.
#pragma once

#include <QEventLoop>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>

#include "platform/window/internal/font_object.h"
#include "platform/window/internal/window_object.h"

class DialogWindow : public WindowObject {
  public:
    DialogWindow(WindowObject* owner, DLGPROC procedure, DWORD style, DWORD exStyle,
                 const QFont& font);
    ~DialogWindow() override;

    // The dialog of a handle, null when it is no dialog (UI thread).
    static DialogWindow* FromHandle(HWND window);

    WindowObject* owner() const { return owner_; }
    DLGPROC procedure() const { return procedure_; }
    const QFont& font() const { return font_.font; }
    HFONT fontHandle() { return HandleOfFont(&font_); }
    QSize baseUnits() const { return baseUnits_; }
    // Dialog units to pixels with this dialog's base units.
    QRect toPixels(int x, int y, int cx, int cy) const;

    // The client area: moves the page and sends WM_SIZE when its size changed.
    void setClientGeometry(const QRect& rect);
    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }
    bool doneButton() const { return doneButton_; }
    void setDoneButton(bool shown) { doneButton_ = shown; }

    HWND menuBar() const { return menuBar_; }
    void setMenuBar(HWND bar);

    // The modal loop.
    bool ended() const { return ended_; }
    INT_PTR result() const { return result_; }
    void endModal(INT_PTR result);
    INT_PTR runModal();

    // Gives the focus to the control that had it last, else to the first tab stop.
    void restoreFocus();
    void rememberFocus(HWND control) { savedFocus_ = control; }
    HWND firstTabStop() const;

    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void paintText(const std::wstring& text) override;
    // SetFocus gives the focus back to a control; MoveWindow places the
    // client area; DestroyWindow ends the modal loop (its builder releases
    // the dialog); its controls take its font.
    void takeFocus() override { restoreFocus(); }
    void childTakesFocus(HWND control) override { rememberFocus(control); }
    void moveTo(const QRect& rect) override { setClientGeometry(rect); }
    void destroy() override { endModal(-1); }
    HFONT dialogFontHandle() override { return fontHandle(); }

  private:
    WindowObject* owner_;
    DLGPROC procedure_;
    FontObject font_;
    QSize baseUnits_;
    QSize clientSize_;
    bool fullScreen_ = false;
    bool doneButton_ = false;
    HWND menuBar_ = nullptr;
    HWND savedFocus_ = nullptr;
    bool ended_ = false;
    INT_PTR result_ = -1;
    QEventLoop* loop_ = nullptr;
};

// Base units of a font: average width of the Latin letters and the line height.
QSize BaseUnitsOfFont(const QFont& font);
