// SPDX-License-Identifier: MIT
// The receive budget: descriptors counted per remote address.
#include "transfer/receive_budget.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <tuple>
#include <unordered_map>

#include "platform/base/mutex.h"
#include "platform/fs/stdio.h"
#include "shared/status.h"

namespace {

// Kept for the window system, the sends, the settings, the desktop services
// and the choosers, whatever peers do.
constexpr int RESERVE_DESCRIPTORS = 256;
// The store directories open at once: one, and a few more while receives
// into an earlier store still run.
constexpr int STORE_DESCRIPTORS = 8;
// The receives are budgeted from at most this many descriptors, whatever the
// system allows: each running receive is a thread, each waiting connection
// kernel memory.
constexpr int MOST_BUDGETED = 32768;
// One address runs at most this part of the budget's receives, and holds at
// most this part of its descriptors, its waiting connections included.
constexpr int WORKERS_PART = 8;
constexpr int SHARE_NUMERATOR = 3;
constexpr int SHARE_DENOMINATOR = 4;

// A connection waiting for a worker, and the Stops pressed before it came.
struct Waiting {
    SOCKET connection;
    unsigned stops;
};

// What one remote address holds.
struct Share {
    int workers = 0;     // receive workers, each with a file open or about to be
    int connections = 0; // accepted sockets, in a receive or waiting
    std::deque<Waiting> waiting;
    DWORD lastEnd = 0; // when a receive of the address last ended
    int Descriptors() const { return workers + connections; }
};

Mutex s_lock;
std::condition_variable s_changed;
std::unordered_map<ULONG, Share> s_shares GUARDED_BY(s_lock);
int s_budget GUARDED_BY(s_lock) = 2;
int s_workersPerAddress GUARDED_BY(s_lock) = 1;
int s_sharePerAddress GUARDED_BY(s_lock) = 2;
int s_used GUARDED_BY(s_lock) = 0;

bool Fits(const Share& share, int descriptors) REQUIRES(s_lock) {
    return s_used + descriptors <= s_budget &&
           share.Descriptors() + descriptors <= s_sharePerAddress;
}

void Forget(std::unordered_map<ULONG, Share>::iterator it) REQUIRES(s_lock) {
    if (it->second.workers == 0 && it->second.connections == 0)
        s_shares.erase(it);
}

} // namespace

void SetUpReceiveBudget() {
    int limit = _getmaxstdio();
    if (limit > MOST_BUDGETED)
        limit = MOST_BUDGETED;
    int budget = limit - RESERVE_DESCRIPTORS - SOCKETPIPE_MAX_DESCRIPTORS - STORE_DESCRIPTORS;
    // Where the system allows hardly any, a receive or two at a time still go.
    if (budget < 4)
        budget = 4;
    MutexLock hold(s_lock);
    s_budget = budget;
    s_workersPerAddress = budget / 2 / WORKERS_PART > 0 ? budget / 2 / WORKERS_PART : 1;
    s_sharePerAddress = budget * SHARE_NUMERATOR / SHARE_DENOMINATOR;
    if (s_sharePerAddress < 2)
        s_sharePerAddress = 2;
}

void WaitForReceiveRoom() {
    MutexLock hold(s_lock);
    while (s_used + 2 > s_budget)
        hold.Wait(s_changed);
}

Admission AdmitConnection(ULONG address, SOCKET connection, const TransferLimits& limits) {
    MutexLock hold(s_lock);
    std::unordered_map<ULONG, Share>::iterator it;
    try {
        bool added;
        std::tie(it, added) = s_shares.try_emplace(address);
        if (added)
            it->second.lastEnd = GetTickCount();
    } catch (...) {
        return Admission::Refused;
    }
    Share& share = it->second;
    for (;;) {
        // A new worker brings a file besides the connection; a waiting
        // connection needs a worker of its address that runs.
        const bool start = share.workers < s_workersPerAddress && Fits(share, 2);
        if (start || (share.workers > 0 && Fits(share, 1))) {
            try {
                share.waiting.push_back(Waiting{connection, StopsSoFar()});
            } catch (...) {
                Forget(it);
                return Admission::Refused;
            }
            share.connections++;
            s_used++;
            if (start) {
                share.workers++;
                s_used++;
            }
            return start ? Admission::Start : Admission::Queued;
        }
        const DWORD since = GetTickCount() - share.lastEnd;
        if (since >= limits.shareWaitMs) {
            Forget(it);
            return Admission::Refused;
        }
        hold.WaitUntil(s_changed, std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(limits.shareWaitMs - since));
    }
}

SOCKET TakeConnectionFrom(ULONG address, bool oneEnded) {
    SOCKET next = 0;
    {
        MutexLock hold(s_lock);
        const unsigned stops = StopsSoFar();
        auto it = s_shares.find(address);
        if (it == s_shares.end())
            return 0;
        Share& share = it->second;
        if (oneEnded) {
            share.connections--;
            s_used--;
            share.lastEnd = GetTickCount();
        }
        // Stop broke off what was under way when it was pressed, the
        // connections waiting for a receive too.
        while (!share.waiting.empty() && share.waiting.front().stops != stops) {
            closesocket(share.waiting.front().connection);
            share.waiting.pop_front();
            share.connections--;
            s_used--;
        }
        if (!share.waiting.empty()) {
            next = share.waiting.front().connection;
            share.waiting.pop_front();
        } else {
            share.workers--;
            s_used--;
            Forget(it);
        }
    }
    s_changed.notify_all();
    return next;
}

void WorkerNotStarted(ULONG address) {
    std::deque<Waiting> orphans;
    {
        MutexLock hold(s_lock);
        auto it = s_shares.find(address);
        if (it == s_shares.end())
            return;
        Share& share = it->second;
        share.workers--;
        s_used--;
        if (share.workers == 0) {
            orphans.swap(share.waiting);
            share.connections -= (int)orphans.size();
            s_used -= (int)orphans.size();
        }
        Forget(it);
    }
    s_changed.notify_all();
    for (const Waiting& w : orphans)
        closesocket(w.connection);
}
