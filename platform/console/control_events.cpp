// SPDX-License-Identifier: MIT
// The control events: the signals that ask a console program to end, handed
// to its handlers on a thread of their own through a pipe, since a signal
// handler may do next to nothing itself.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/base/sys_base.h"
#include "platform/console/console.h"

namespace {

struct EventSignal {
    int number;
    DWORD event;
};
constexpr EventSignal kSignals[] = {
    {SIGINT, CTRL_C_EVENT},
    {SIGHUP, CTRL_CLOSE_EVENT},
    {SIGTERM, CTRL_SHUTDOWN_EVENT},
};

Mutex s_lock;
std::vector<PHANDLER_ROUTINE> s_handlers GUARDED_BY(s_lock);
bool s_catching GUARDED_BY(s_lock) = false;
// Made once, before the signals are caught; read by the handler.
int s_pipe[2] = {-1, -1};

void NoteSignal(int number) {
    // Only async-signal-safe calls, and errno as the interrupted code left
    // it. The next such signal is not caught: it ends the process.
    const int interrupted = errno;
    std::signal(number, SIG_DFL);
    char byte = (char)number;
    // A full pipe holds bytes enough to wake the thread.
    ssize_t ignored = write(s_pipe[1], &byte, 1);
    (void)ignored;
    errno = interrupted;
}

// Hands one event to the handlers, the one added last first; when none
// takes it, the signal does what it does by default.
void Dispatch(int number) {
    DWORD event = CTRL_C_EVENT;
    for (const EventSignal& s : kSignals)
        if (s.number == number)
            event = s.event;
    std::vector<PHANDLER_ROUTINE> handlers;
    {
        MutexLock hold(s_lock);
        handlers = s_handlers;
    }
    for (auto h = handlers.rbegin(); h != handlers.rend(); ++h)
        if ((*h)(event))
            return;
    raise(number);
}

void ReadEvents() {
    for (;;) {
        char byte;
        ssize_t n = read(s_pipe[0], &byte, 1);
        if (n == 1) {
            // Each on a thread of its own: a handler that waits holds no other.
            const int number = (unsigned char)byte;
            if (!sysbase::StartDetachedThread(0, [number] { Dispatch(number); }))
                Dispatch(number);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

bool StartCatching() {
    if (pipe2(s_pipe, O_CLOEXEC) != 0)
        return false;
    if (!sysbase::StartDetachedThread(64 * 1024, ReadEvents)) {
        close(s_pipe[0]);
        close(s_pipe[1]);
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    for (const EventSignal& s : kSignals)
        sigaction(s.number, &action, nullptr);
    return true;
}

} // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    MutexLock hold(s_lock);
    if (!handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!add) {
        auto it = std::find(s_handlers.begin(), s_handlers.end(), handler);
        if (it == s_handlers.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        s_handlers.erase(it);
        return TRUE;
    }
    if (!s_catching && !StartCatching()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    s_catching = true;
    try {
        s_handlers.push_back(handler);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
