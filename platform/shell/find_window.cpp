// SPDX-License-Identifier: MIT
// FindWindowW and SetForegroundWindow, in this process and across copies.
#include <QString>

#include "platform/shell/internal/device_screen.h"
#include "platform/window/internal/dialog.h"
#include "platform/instance/rendezvous.h"
#include "platform/window/internal/ui_thread.h"

namespace {

bool SameClass(const std::wstring& a, LPCWSTR b) {
    return QString::fromStdWString(a).compare(QString::fromWCharArray(b), Qt::CaseInsensitive) == 0;
}

} // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return CallOnUiThread<HWND>([&]() -> HWND {
        for (HWND window : AllWindows()) {
            auto* dialog = DialogWindow::FromHandle(window);
            if (!dialog || dialog->parent())
                continue;
            if (className && !SameClass(dialog->className(), className))
                continue;
            std::wstring title;
            {
                std::lock_guard<std::mutex> guard(StateLock());
                title = dialog->mirrorText();
            }
            if (!windowName || title == windowName)
                return window;
        }
        if (!className || !windowName)
            return nullptr;
        return rendezvous::FindRemote(className, windowName);
    });
}

BOOL SetForegroundWindow(HWND window) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        if (DialogWindow::FromHandle(window)) {
            DeviceScreen::Instance()->bringToFront();
            return TRUE;
        }
        return rendezvous::RaiseRemote(window) ? TRUE : FALSE;
    });
}
