// SPDX-License-Identifier: MIT
// The process entry: the command line, then either a console mode
// (ConsoleMain, no window system) or the window, whose module it loads and
// starts (window_entry.h).
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/base/descriptor.h"
#include "platform/entry/command_line.h"
#include "platform/entry/window_entry.h"

#ifndef ZAPREL_MODULE_FROM_BINDIR
#error "ZAPREL_MODULE_FROM_BINDIR names the window module's folder from the executable's"
#endif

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

// A console mode starts no window system at all: it needs no display and
// starts in moments.
[[noreturn]] void RunConsoleMode(const ConsoleCommand& command) {
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();
    if (command.mode == ConsoleMode::Receive)
        GrowDescriptorTable();
    int code = ConsoleMain(command);
    std::fflush(stdout);
    std::fflush(stderr);
    // The running receives have ended as Exit ends them; nothing else is
    // waited for.
    _exit(code);
}

// The window module: beside the executable in a build, else where the
// installation put it. Null, with why, when it cannot be loaded.
void* LoadWindowModule(std::string* why) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *why = "cannot find the program's own folder";
        return nullptr;
    }
    std::string folder(self, (size_t)length);
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& path :
         {folder + ZAPREL_WINDOW_MODULE,
          folder + ZAPREL_MODULE_FROM_BINDIR + "/" + ZAPREL_WINDOW_MODULE}) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        *why = dlerror();
        return nullptr;
    }
    *why = std::string(ZAPREL_WINDOW_MODULE) + " is not installed beside it";
    return nullptr;
}

[[noreturn]] void RunWindow(int argc, char** argv, const StartCommand& command) {
    // A peer that goes away must fail a send, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();
    // Before anything may start a thread: the window system does.
    GrowDescriptorTable();
    std::string why;
    void* module = LoadWindowModule(&why);
    auto entry =
        module ? reinterpret_cast<WINDOW_ENTRY>(dlsym(module, ZAPREL_WINDOW_ENTRY)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "zaprel: cannot open the window: %s\n",
                     module ? "its module has no entry" : why.c_str());
        _exit(1);
    }
    int code = entry(argc, argv, &command);
    std::fflush(stdout);
    // WinMain has let the running receives finish; nothing else is waited for.
    _exit(code);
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
    case StartRequest::Console:
        RunConsoleMode(command.console);
    case StartRequest::Run:
        // The files left out are named; the rest are chosen.
        std::fputs(command.error.c_str(), stderr);
        break;
    }
    if (!DisplayNamed()) {
        std::fputs(NoDisplayText().c_str(), stderr);
        return 1;
    }
    RunWindow(argc, argv, command);
}
