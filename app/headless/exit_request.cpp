// SPDX-License-Identifier: MIT
// The end of a console mode, on request.
#include "app/headless/exit_request.h"

#include <condition_variable>
#include <mutex>

#include "platform/console/console.h"
#include "shared/status.h"

namespace {

std::mutex s_lock; // guards the three below
std::condition_variable s_asked;
bool s_requested = false;
bool s_fromOutside = false;
bool s_stopTransfers = false;

BOOL OnControlEvent(DWORD) {
    bool stop;
    {
        std::lock_guard<std::mutex> hold(s_lock);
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
        std::lock_guard<std::mutex> hold(s_lock);
        s_stopTransfers = stopTransfers;
    }
    return SetConsoleCtrlHandler(OnControlEvent, TRUE) != FALSE;
}

void RequestExit() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_requested = true;
    s_asked.notify_all();
}

bool WaitForExitRequest() {
    std::unique_lock<std::mutex> hold(s_lock);
    s_asked.wait(hold, [] { return s_requested; });
    return s_fromOutside;
}
