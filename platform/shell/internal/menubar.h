// SPDX-License-Identifier: MIT
// A soft-key bar: the window SHCreateMenuBar makes from an SHMENUBAR resource.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/window/internal/window_object.h"

class QAbstractButton;

class MenuBarWindow : public WindowObject {
  public:
    struct Key {
        int command = 0;
        BYTE state = 0;
        BYTE style = 0;
        std::wstring text;
        HMENU popup = nullptr;
        QPointer<QAbstractButton> button;
    };

    MenuBarWindow(HWND dialog, DWORD flags, HMENU menu, std::vector<Key> keys);
    ~MenuBarWindow() override;

    // The bar of a handle, null when it is no bar (UI thread).
    static MenuBarWindow* FromHandle(HWND window);

    HWND dialog() const { return dialog_; }
    const std::vector<Key>& keys() const { return keys_; }
    // SHMBOF_ flags in force for the Back key.
    UINT backKeyFlags() const { return backKeyFlags_; }
    // Presses a key as a tap would: a drop-down key opens its popup upward.
    bool pressKey(int index);

    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  private:
    // From the keyboard (F1, F2), a popup opens on its first item.
    bool press(int index, bool byKeyboard);
    void takeBackKey();
    void openPopup(const Key& key, bool byKeyboard);

    HWND dialog_;
    DWORD flags_;
    HMENU menu_;
    std::vector<Key> keys_;
    UINT backKeyFlags_ = 0;
};
