// SPDX-License-Identifier: MIT
// The process entry: the command line, the Qt application on the main
// thread, then WinMain.
#include <QApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/base/descriptor.h"
#include "platform/desktop/application_id.h"
#include "platform/desktop/session_bus.h"
#include "platform/entry/command_line.h"
#include "platform/entry/exit_signals.h"
#include "platform/gdi/internal/module.h"
#include "platform/shell/internal/launch_feedback.h"
#include "platform/window/windows.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace {

// Every transfer holds a socket and a file; let the process use what the system allows.
void RaiseOpenFileLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // Raising the soft limit up to the hard one is always allowed.
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The system grows a process's descriptor table by doubling it, and while
// threads share the table each growth waits until every processor has let go
// of the old one: tens of milliseconds in which a burst of connections is not
// accepted. Grown here, while the process has one thread, it never has to
// grow for a few thousand receives (a socket, a file and a pipe or more each).
void GrowDescriptorTable() {
    constexpr rlim_t kDescriptors = 16384;
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2)
        return;
    const rlim_t wanted = limit.rlim_cur < kDescriptors ? limit.rlim_cur : kDescriptors;
    int any = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (any < 0)
        return;
    int highest = fcntl(any, F_DUPFD_CLOEXEC, (int)(wanted - 1));
    descriptors::Release(highest);
    descriptors::Release(any);
}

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

int main(int argc, char** argv) {
    StartCommand command = ReadCommandLine(argc, argv);
    switch (command.request) {
    case StartRequest::Help:
        std::fputs(kUsageText, stdout);
        return 0;
    case StartRequest::Version:
        std::fputs(kVersionText, stdout);
        return 0;
    case StartRequest::Usage:
        std::fputs(command.error.c_str(), stderr);
        return 2;
    case StartRequest::Run:
        // The files left out are named; the rest are chosen.
        std::fputs(command.error.c_str(), stderr);
        break;
    }
    if (!DisplayNamed()) {
        std::fputs(NoDisplayText().c_str(), stderr);
        return 1;
    }

    // A peer that goes away must fail a send, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();
    // Before anything may start a thread: making the application does.
    GrowDescriptorTable();
    KeepSessionBusFromLaunching();
    // Qt sees no argument: the file argument is ours, even when it looks like a Qt option.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    QApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    WriteHeldMessages();
    NameApplicationForTheDesktop();
    QApplication::setQuitOnLastWindowClosed(false);
    // A logout or a kill asks the program to end as Exit does.
    CloseDialogsOnExitSignals();
    // The files as WinMain takes them: each with its NUL, an empty one last.
    // Those left out go too, so that the window says so.
    std::wstring files;
    for (const std::wstring& file : command.given)
        files.append(file).push_back(L'\0');
    int code = WinMain(ThisModuleInstance(), nullptr, files.data(), SW_SHOWNORMAL);
    // A copy that showed no window (it found the running copy, or could not
    // reach it) ends the launch it was started for, unless the running copy
    // took it over: else the launcher's busy cursor runs on until it gives up.
    EndLaunchLeftOpen();
    std::fflush(stdout);
    // WinMain has let the running receives finish; nothing else is waited for.
    _exit(code);
}
