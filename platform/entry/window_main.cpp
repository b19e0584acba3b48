// SPDX-License-Identifier: MIT
// The window's entry, in the window module (window_entry.h): the Qt
// application on the main thread, then WinMain.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/desktop/application_id.h"
#include "platform/desktop/session_bus.h"
#include "platform/entry/exit_signals.h"
#include "platform/entry/window_entry.h"
#include "platform/gdi/internal/module.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/launch_feedback.h"
#include "platform/window/windows.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace {

// While the window system starts, its messages are held back: when it cannot
// reach a display it writes several lines and aborts, where one line and exit
// status 1 say it plainly. Once it has started, the held lines are written.
std::vector<std::string> s_heldMessages;

void WriteHeldMessages() {
    for (const std::string& line : s_heldMessages)
        std::fprintf(stderr, "%s\n", line.c_str());
    s_heldMessages.clear();
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && message.contains(QStringLiteral("platform plugin"))) {
        std::fputs(NoDisplayText().c_str(), stderr);
        std::fflush(stderr);
        _exit(1);
    }
    s_heldMessages.push_back(qFormatLogMessage(type, context, message).toStdString());
    if (type == QtFatalMsg)
        WriteHeldMessages(); // any other fatal error is told as it stands
}

} // namespace

extern "C" int ZaprelWindowMain(int argc, char** argv, const StartCommand* command) {
    (void)argc;
    KeepSessionBusFromLaunching();
    // Qt sees no argument: the file argument is ours, even when it looks like a Qt option.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    // It lives as long as the process: the entry ends it at once (_exit).
    new QApplication(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    WriteHeldMessages();
    NameApplicationForTheDesktop();
    QApplication::setQuitOnLastWindowClosed(false);
    // A logout or a kill asks the program to end as Exit does.
    CloseDialogsOnExitSignals();
    // The files as WinMain takes them: each with its NUL, an empty one last.
    // Those left out go too, so that the window says so.
    std::wstring files;
    for (const std::wstring& file : command->given)
        files.append(file).push_back(L'\0');
    // WinMain lets the running receives finish; nothing else is waited for.
    int code = WinMain(ThisModuleInstance(), nullptr, files.data(), SW_SHOWNORMAL);
    // A copy that showed no window (it found the running copy, or could not
    // reach it) ends the launch it was started for, unless the running copy
    // took it over: else the launcher's busy cursor runs on until it gives up.
    EndLaunchLeftOpen(DeviceScreen::Existing() != nullptr);
    return code;
}
