// SPDX-License-Identifier: MIT
// Dialogs published for other copies (see internal/published_windows.h).
#include <map>
#include <memory>

#include "platform/instance/rendezvous.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/published_windows.h"
#include "platform/window/internal/window_object.h"

namespace {

// Turns what other copies ask of a published window into window-system calls: a raise goes to the
// device screen, a block of bytes becomes a WM_COPYDATA message. PublishWindow keeps one listener
// per window in s_published and reuses it when called again, as for a new title. WithdrawWindow
// ends the publication and frees the listener.
class PublishedWindow final : public rendezvous::Listener {
  public:
    explicit PublishedWindow(HWND window) : window_(window) {}

    void raiseRequested(const LaunchTokens& launch) override {
        DeviceScreen::Instance()->bringToFront(launch);
    }

    void copyDataArrived(ULONG_PTR kind, const std::string& bytes) override {
        // The procedure may destroy the window, and this listener with it:
        // nothing of it is used after the message.
        HWND window = window_;
        if (!WindowOnUiThread(window))
            return;
        COPYDATASTRUCT data = {};
        data.dwData = kind;
        data.cbData = (DWORD)bytes.size();
        // Points into the caller's string without copying, so it holds only while the synchronous
        // SendMessageW runs.
        data.lpData = bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
        SendMessageW(window, WM_COPYDATA, 0, (LPARAM)&data);
    }

  private:
    HWND window_;
};

std::map<HWND, std::unique_ptr<PublishedWindow>> s_published; // UI thread

} // namespace

void PublishWindow(HWND window, const std::wstring& className, const std::wstring& title) {
    std::unique_ptr<PublishedWindow>& published = s_published[window];
    if (!published)
        published = std::make_unique<PublishedWindow>(window);
    rendezvous::Publish(published.get(), className, title);
}

void WithdrawWindow(HWND window) {
    auto it = s_published.find(window);
    if (it == s_published.end())
        return;
    // Withdraw takes the raw listener pointer, so it must run before erase destroys the listener.
    rendezvous::Withdraw(it->second.get());
    s_published.erase(it);
}
