// SPDX-License-Identifier: MIT
// Exit signals through a pipe to the UI thread, which closes the message
// boxes, then the dialogs from the top: a chooser first, then the main
// dialog, whose end ends WinMain.
#include "platform/entry/exit_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/shell/internal/device_screen.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/message_boxes.h"
#include "platform/window/windows.h"

namespace {

int s_pipe[2] = {-1, -1};

void NoteSignal(int number) {
    // Only async-signal-safe calls here, and errno as the interrupted code
    // left it. The next such signal is not caught.
    const int interrupted = errno;
    std::signal(number, SIG_DFL);
    char byte = (char)number;
    // A full pipe already holds a byte that wakes the UI thread.
    ssize_t ignored = write(s_pipe[1], &byte, 1);
    (void)ignored;
    errno = interrupted;
}

void CloseDialogs() {
    char bytes[16];
    while (read(s_pipe[0], bytes, sizeof bytes) > 0) {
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
    if (pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { CloseDialogs(); });
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // It fails only for a signal that cannot be caught, which these are not.
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}
