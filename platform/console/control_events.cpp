// SPDX-License-Identifier: MIT
// The control events: the signals that ask a console program to end, handed
// to its handlers on a thread of their own through a pipe, since a signal
// handler may do next to nothing itself.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <vector>

#include "platform/base/exit_signal_pipe.h"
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
// The read end of the signals' pipe, made once.
int s_signals = -1;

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
        ssize_t n = read(s_signals, &byte, 1);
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
    s_signals = CatchExitSignalsIntoPipe(false);
    if (s_signals < 0)
        return false;
    if (sysbase::StartDetachedThread(64 * 1024, ReadEvents))
        return true;
    // Nobody would read the pipe: the signals end the process as before.
    for (const EventSignal& s : kSignals)
        std::signal(s.number, SIG_DFL);
    return false;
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
