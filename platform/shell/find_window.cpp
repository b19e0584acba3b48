// SPDX-License-Identifier: MIT
// FindWindowW and SetForegroundWindow, in this process and across copies: a
// window another copy published at the rendezvous is handed out as a window
// of its own, whose WM_COPYDATA travels to that copy.
#include <QString>
#include <map>
#include <string>

#include "platform/instance/rendezvous.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"

namespace {

// A window of another process, as FindWindowW hands it out.
class RemoteWindow : public WindowObject {
  public:
    RemoteWindow(const std::wstring& className, const std::wstring& title, std::string address)
        : WindowObject(className, nullptr, 0, WS_VISIBLE, 0), address_(std::move(address)) {
        WindowObject::applyText(title);
    }
    const std::string& address() const { return address_; }

    bool handleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
        if (message != WM_COPYDATA)
            return false;
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        *result = data && rendezvous::CopyData(address_, data->dwData, data->lpData, data->cbData)
                      ? TRUE
                      : FALSE;
        return true;
    }

  private:
    std::string address_;
};

// One window a remote name, for as long as it lives (UI thread).
std::map<std::string, HWND> s_remotes;

HWND FindRemote(const std::wstring& className, const std::wstring& title) {
    std::string address = rendezvous::Find(className, title);
    if (address.empty())
        return nullptr;
    auto it = s_remotes.find(address);
    if (it != s_remotes.end() && WindowOnUiThread(it->second))
        return it->second;
    auto* remote = new RemoteWindow(className, title, address);
    s_remotes[address] = remote->handle();
    return remote->handle();
}

// Looks a window up by class and title, first among this process's parentless dialogs and then
// through the rendezvous, and raises a window in the same order. Both functions run their whole
// body on the UI thread and return its result. Class names compare without regard to case, titles
// exactly.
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
                MutexLock guard(StateLock());
                title = dialog->mirrorText();
            }
            if (!windowName || title == windowName)
                return window;
        }
        if (!className || !windowName)
            return nullptr;
        return FindRemote(className, windowName);
    });
}

BOOL SetForegroundWindow(HWND window) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        if (DialogWindow::FromHandle(window)) {
            DeviceScreen::Instance()->bringToFront();
            return TRUE;
        }
        auto* remote = dynamic_cast<RemoteWindow*>(WindowOnUiThread(window));
        return remote && rendezvous::Raise(remote->address()) ? TRUE : FALSE;
    });
}
