// SPDX-License-Identifier: MIT
// The device screen as the host of the window core's dialogs: what the
// window core asks of it (internal/dialog_host.h) goes to the screen, the
// rendezvous and the accessible names.
#include "platform/shell/internal/accessibility.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/published_windows.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/dialog_host.h"

namespace {

class ScreenHost final : public DialogHost {
  public:
    QWidget* pageParent() override { return DeviceScreen::Instance()->dialogArea(); }
    void dialogStarted(DialogWindow* dialog) override {
        DeviceScreen::Instance()->pushDialog(dialog);
    }
    void dialogEnded(DialogWindow* dialog) override {
        if (DeviceScreen* screen = DeviceScreen::Existing())
            screen->removeDialog(dialog);
    }
    void controlsCreated(DialogWindow* dialog) override { NameControlsByLabels(dialog); }
    void titleChanged(DialogWindow* dialog, const std::wstring& title) override {
        PublishWindow(dialog->handle(), dialog->className(), title);
        if (DeviceScreen* screen = DeviceScreen::Existing())
            screen->refresh();
    }
    void dialogDestroyed(HWND dialog) override { WithdrawWindow(dialog); }
    QWidget* screen() override { return DeviceScreen::Existing(); }
};

ScreenHost s_host;

} // namespace

// Registered before main. The build links this file into every program that
// links the shell by asking for this name (CMakeLists.txt), since nothing
// else names it.
extern "C" const bool zaprel_shell_hosts_dialogs = [] {
    SetDialogHost(&s_host);
    return true;
}();
