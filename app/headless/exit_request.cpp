// SPDX-License-Identifier: MIT
// The end of a console mode, on request.
#include "app/headless/exit_request.h"

#include <condition_variable>

#include "platform/base/mutex.h"
#include "platform/console/console.h"
#include "shared/status.h"

namespace {

Mutex s_lock;
std::condition_variable s_asked;
bool s_requested GUARDED_BY(s_lock) = false;
bool s_fromOutside GUARDED_BY(s_lock) = false;
bool s_stopTransfers GUARDED_BY(s_lock) = false;

BOOL OnControlEvent(DWORD) {
    bool stop;
    {
        MutexLock hold(s_lock);
        s_requested = true;
        s_fromOutside = true;
        stop = s_stopTransfers;
        s_asked.notify_all();
    }
    // Every running transfer is broken off now, and any that would begin
    // starts out stopped; nothing is waited for here.
    if (stop)
        EndTransfersForExit(0);
    return TRUE;
}

} // namespace

bool CatchExitRequests(bool stopTransfers) {
    {
        MutexLock hold(s_lock);
        s_stopTransfers = stopTransfers;
    }
    return SetConsoleCtrlHandler(OnControlEvent, TRUE) != FALSE;
}

void RequestExit() {
    MutexLock hold(s_lock);
    s_requested = true;
    s_asked.notify_all();
}

bool WaitForExitRequest() {
    MutexLock hold(s_lock);
    while (!s_requested)
        hold.Wait(s_asked);
    return s_fromOutside;
}
