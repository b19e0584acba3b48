// SPDX-License-Identifier: MIT
// Exit signals through a pipe to the UI thread, which closes the message
// boxes, then the dialogs from the top: a chooser first, then the main
// dialog, whose end ends WinMain.
#include "platform/entry/exit_signals.h"

#include <QSocketNotifier>
#include <unistd.h>

#include "platform/base/exit_signal_pipe.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/message_boxes.h"
#include "platform/window/windows.h"

namespace {

int s_signals = -1;

void CloseDialogs() {
    char bytes[16];
    while (read(s_signals, bytes, sizeof bytes) > 0) {
    }
    // A box's own loop would hold every dialog beneath it until answered.
    EndMessageBoxesForExit();
    DeviceScreen* screen = DeviceScreen::Existing();
    if (!screen)
        return;
    const std::vector<DialogWindow*>& dialogs = screen->dialogs();
    for (auto d = dialogs.rbegin(); d != dialogs.rend(); ++d)
        PostMessageW((*d)->handle(), WM_CLOSE, 0, 0);
}

} // namespace

void CloseDialogsOnExitSignals() {
    s_signals = CatchExitSignalsIntoPipe(true);
    if (s_signals < 0)
        return;
    auto* notifier = new QSocketNotifier(s_signals, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { CloseDialogs(); });
}
